#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "core/unique_fd.h"
#include "platform/child_process.h"

extern char** environ;

namespace lintrove {
namespace {

// How long the end of the application waits for killed children to be reaped.
constexpr std::chrono::seconds kReapGrace{2};

// Every child between its start and its reaping. A child is only ever signalled
// while it has not been seen to end, so its process id cannot have been reused.
struct ChildRegistry {
  struct Child {
    bool ended = false;   // seen to end, not yet reaped: no longer to be signalled
    bool killed = false;  // killed by a stop or by the end of the application
  };

  std::mutex mutex;
  std::condition_variable reaped;
  std::unordered_map<pid_t, Child> children;
  bool closing = false;  // the application is ending: no new child starts

  void kill(pid_t pid, Child& child) {
    if (child.ended) return;
    ::kill(pid, SIGKILL);
    child.killed = true;
  }
};

// Never destroyed: runs on other threads may still use it while the process exits.
ChildRegistry& registry() {
  static auto& instance = *new ChildRegistry();
  return instance;
}

std::string startFailure(const std::string& program, int error) {
  return "spawn " + program + ": " + std::strerror(error);
}

std::string endFailure(int status) {
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return {};
    return "exit status " + std::to_string(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) {
    std::string name = ::strsignal(WTERMSIG(status));
    if (!name.empty())
      name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return "signal: " + name;
  }
  return "wait status " + std::to_string(status);
}

ChildRun stoppedRun() {
  ChildRun run;
  run.failure = std::string(kStoppedRun);
  return run;
}

// Maps what the in-memory file holds now; empty when it holds nothing or
// cannot be mapped.
CapturedOutput mapOutput(int fd) {
  struct stat status;
  if (::fstat(fd, &status) != 0 || status.st_size <= 0) return {};
  const std::size_t size = static_cast<std::size_t>(status.st_size);
  // Populated at once: the pages already exist, so this saves a fault per page.
  void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (mapping == MAP_FAILED) return {};
  std::shared_ptr<const void> storage(
      mapping, [size](const void* bytes) { ::munmap(const_cast<void*>(bytes), size); });
  return CapturedOutput({static_cast<const char*>(mapping), size}, std::move(storage));
}

// Waits until the child has ended, leaving it to be reaped; 0 or the error.
int waitForEnd(pid_t pid) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

enum class Priority { App, Idle };

// The child takes the policy of the thread that spawns it, so it is idle from
// its first instruction on, and so are the threads it starts. glibc's spawn
// attributes refuse SCHED_IDLE, and a thread that took it could not leave it
// again: a thread of its own spawns the child.
template <typename Spawn>
int spawnIdle(const Spawn& spawn, const pid_t& pid) {
  const sched_param none{};
  int error = 0;
  try {
    std::thread([&] {
      ::sched_setscheduler(0, SCHED_IDLE, &none);
      error = spawn();
    }).join();
  } catch (const std::system_error&) {
    // No thread to spare: the child is made idle once started, before it
    // has got far.
    error = spawn();
    if (error == 0) ::sched_setscheduler(pid, SCHED_IDLE, &none);
  }
  return error;
}

ChildRun spawnAndWait(const std::string& program, const std::vector<std::string>& arguments,
                      std::stop_token stop, Priority priority) {
  if (stop.stop_requested()) return stoppedRun();
  ChildRun run;
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) {
    // exec would silently cut the argument at the NUL: refuse instead.
    if (argument.find('\0') != std::string::npos) {
      run.failure = startFailure(program, EINVAL);
      return run;
    }
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);

  // The child writes into in-memory files rather than pipes: it never waits
  // for a reader, and neither side pays a wake-up for every block written.
  const UniqueFd outFile(::memfd_create("child-stdout", MFD_CLOEXEC));
  const UniqueFd errFile(::memfd_create("child-stderr", MFD_CLOEXEC));
  if (outFile.get() < 0 || errFile.get() < 0) {
    run.failure = startFailure(program, errno);
    return run;
  }

  ChildRegistry& children = registry();
  {
    const std::lock_guard lock(children.mutex);
    if (children.closing) return stoppedRun();
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outFile.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errFile.get(), STDERR_FILENO);
  pid_t pid = -1;
  const auto spawn = [&] {
    return ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  };
  const int spawnError = priority == Priority::Idle ? spawnIdle(spawn, pid) : spawn();
  posix_spawn_file_actions_destroy(&actions);
  if (spawnError != 0) {
    run.failure = startFailure(program, spawnError);
    return run;
  }

  {
    const std::lock_guard lock(children.mutex);
    ChildRegistry::Child& child = children.children[pid];
    if (children.closing) children.kill(pid, child);
  }
  int waitError = 0;
  {
    const std::stop_callback onStop(stop, [&children, pid] {
      const std::lock_guard lock(children.mutex);
      children.kill(pid, children.children[pid]);
    });
    waitError = waitForEnd(pid);
    const std::lock_guard lock(children.mutex);
    children.children[pid].ended = true;
  }
  const int status = reap(pid);
  bool killed = false;
  {
    const std::lock_guard lock(children.mutex);
    killed = children.children[pid].killed;
    children.children.erase(pid);
    children.reaped.notify_all();
  }

  if (killed) return stoppedRun();
  if (waitError != 0) {
    run.failure = "wait: " + std::string(std::strerror(waitError));
    return run;
  }
  run.out = mapOutput(outFile.get());
  run.err = mapOutput(errFile.get());
  std::string failure = endFailure(status);
  if (!failure.empty()) run.failure = std::move(failure);
  return run;
}

}  // namespace

ChildRun runChild(const std::string& program, const std::vector<std::string>& arguments,
                  std::stop_token stop) {
  return spawnAndWait(program, arguments, stop, Priority::App);
}

ChildRun runBackgroundChild(const std::string& program, const std::vector<std::string>& arguments,
                            std::stop_token stop) {
  return spawnAndWait(program, arguments, stop, Priority::Idle);
}

void endAllChildren() {
  ChildRegistry& children = registry();
  std::unique_lock lock(children.mutex);
  children.closing = true;
  for (auto& [pid, child] : children.children) children.kill(pid, child);
  children.reaped.wait_for(lock, kReapGrace, [&children] { return children.children.empty(); });
}

}  // namespace lintrove
