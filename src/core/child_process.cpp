#include "core/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>

extern char** environ;

namespace lintrove {
namespace {

// Large reads keep the number of system calls low when a child prints megabytes.
constexpr std::size_t kReadChunk = 256 * 1024;
// A larger pipe lets the child write ahead while we are busy appending.
constexpr int kPipeCapacity = 1024 * 1024;

class FileDescriptor {
 public:
  FileDescriptor() = default;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  FileDescriptor read;
  FileDescriptor write;
};

bool openPipe(Pipe& pipe) {
  int fds[2];
  // Close-on-exec, so children started by other threads never inherit our ends.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  pipe.read.reset(fds[0]);
  pipe.write.reset(fds[1]);
  return true;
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

// Reads both pipes until the child has closed them, whichever it writes to.
void drain(int outFd, int errFd, std::string& out, std::string& err) {
  const auto buffer = std::make_unique<char[]>(kReadChunk);
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open = 2;
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer.get(), kReadChunk);
      if (n > 0) {
        sinks[i]->append(buffer.get(), static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;  // poll skips negative descriptors
        --open;
      }
    }
  }
}

}  // namespace

ChildRun runChild(const std::string& program, const std::vector<std::string>& arguments) {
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

  Pipe outPipe, errPipe;
  if (!openPipe(outPipe) || !openPipe(errPipe)) {
    run.failure = startFailure(program, errno);
    return run;
  }
  ::fcntl(outPipe.write.get(), F_SETPIPE_SZ, kPipeCapacity);  // best effort

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe.write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe.write.get(), STDERR_FILENO);
  pid_t pid = -1;
  const int spawnError =
      ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawnError != 0) {
    run.failure = startFailure(program, spawnError);
    return run;
  }

  // Our copies of the write ends must go, or the reads below never see the end.
  outPipe.write.reset();
  errPipe.write.reset();
  drain(outPipe.read.get(), errPipe.read.get(), run.out, run.err);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      run.failure = "wait: " + std::string(std::strerror(errno));
      return run;
    }
  }
  std::string failure = endFailure(status);
  if (!failure.empty()) run.failure = std::move(failure);
  return run;
}

}  // namespace lintrove
