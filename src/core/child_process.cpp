#include "core/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <utility>

extern char** environ;

namespace lintrove {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }

  int get() const { return fd_; }

 private:
  int fd_;
};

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

}  // namespace

CapturedOutput::CapturedOutput(int fd) {
  struct stat status;
  if (::fstat(fd, &status) != 0 || status.st_size <= 0) return;
  const std::size_t size = static_cast<std::size_t>(status.st_size);
  // Populated at once: the pages already exist, so this saves a fault per page.
  void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (mapping == MAP_FAILED) return;
  mapping_ = mapping;
  size_ = size;
}

CapturedOutput::CapturedOutput(CapturedOutput&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)), size_(std::exchange(other.size_, 0)) {}

CapturedOutput& CapturedOutput::operator=(CapturedOutput&& other) noexcept {
  if (this != &other) {
    this->~CapturedOutput();
    mapping_ = std::exchange(other.mapping_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

CapturedOutput::~CapturedOutput() {
  if (mapping_ != nullptr) ::munmap(mapping_, size_);
}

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

  // The child writes into in-memory files rather than pipes: it never waits
  // for a reader, and neither side pays a wake-up for every block written.
  const FileDescriptor outFile(::memfd_create("child-stdout", MFD_CLOEXEC));
  const FileDescriptor errFile(::memfd_create("child-stderr", MFD_CLOEXEC));
  if (outFile.get() < 0 || errFile.get() < 0) {
    run.failure = startFailure(program, errno);
    return run;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outFile.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errFile.get(), STDERR_FILENO);
  pid_t pid = -1;
  const int spawnError =
      ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawnError != 0) {
    run.failure = startFailure(program, spawnError);
    return run;
  }

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      run.failure = "wait: " + std::string(std::strerror(errno));
      return run;
    }
  }
  run.out = CapturedOutput(outFile.get());
  run.err = CapturedOutput(errFile.get());
  std::string failure = endFailure(status);
  if (!failure.empty()) run.failure = std::move(failure);
  return run;
}

}  // namespace lintrove
