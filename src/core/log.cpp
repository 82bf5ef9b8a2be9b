#include "core/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <mutex>

#include "core/path_rules.h"
#include "core/unique_fd.h"
#include "core/user_folder.h"

namespace lintrove {
namespace {

constexpr mode_t kFileMode = 0600;  // the log holds every query
constexpr mode_t kFolderMode = 0700;

// Set once at start and never freed: threads may log while the process exits.
std::atomic<const std::string*> debugLogFile{nullptr};

std::string timeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[16] = "00:00:00";
  if (localtime_r(&now, &local) != nullptr) std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

// An open regular file at `path`, or none. O_NONBLOCK keeps a FIFO at the name
// from stalling the open (the caller's search with it); O_NOFOLLOW keeps a link
// at the name from pointing our writes at another file.
UniqueFd openLogFile(const std::string& path) {
  constexpr int kFlags =
      O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  UniqueFd fd(::open(path.c_str(), kFlags, kFileMode));
  if (!fd && errno == ENOENT && makeFolders(directoryOf(path), kFolderMode)) {
    fd.reset(::open(path.c_str(), kFlags, kFileMode));
  }
  struct stat info {};
  if (fd && (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))) fd.reset();
  return fd;
}

// Threads of this process write one line at a time. The record lock that keeps
// other processes out of a rotation belongs to the process and is let go when
// any of its descriptors of the file closes, so no other thread may have the
// file open meanwhile. Never destroyed: threads may log while the process exits.
std::mutex& writerTurn() {
  static auto* turn = new std::mutex;
  return *turn;
}

// Waits for the whole file's write lock, which other processes take to rotate it too.
void lockAgainstOtherProcesses(int fd) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  while (::fcntl(fd, F_SETLKW, &whole) != 0 && errno == EINTR) {
  }
}

// A full log is renamed to "<path>.1" and `fd` swapped for a fresh file.
// Writers that meet the full file at the same time take turns on a lock of
// that file; only the first renames it, the others find the new file at the
// name and write there.
void rotateIfFull(UniqueFd& fd, const std::string& path) {
  struct stat full {};
  if (::fstat(fd.get(), &full) != 0 || static_cast<std::size_t>(full.st_size) < kLogRotateBytes)
    return;
  lockAgainstOtherProcesses(fd.get());
  struct stat named {};
  if (::lstat(path.c_str(), &named) == 0 && named.st_dev == full.st_dev &&
      named.st_ino == full.st_ino) {
    ::rename(path.c_str(), (path + ".1").c_str());
  }
  fd.reset();  // also lets go of the lock
  fd = openLogFile(path);
}

}  // namespace

void setDebugLogFile(std::string path) { debugLogFile.store(new std::string(std::move(path))); }

void appendLogLine(const std::string& path, std::string_view message) {
  const std::lock_guard turn(writerTurn());
  UniqueFd fd = openLogFile(path);
  if (!fd) return;
  rotateIfFull(fd, path);
  if (!fd) return;

  std::string line = timeOfDay();
  line.reserve(line.size() + message.size() + 2);
  line += ' ';
  line.append(message);
  line += '\n';
  // One write per line, so lines from concurrent writers never interleave.
  [[maybe_unused]] const ssize_t written = ::write(fd.get(), line.data(), line.size());
}

void log(std::string_view message) {
  if (const std::string* file = debugLogFile.load()) appendLogLine(*file, message);
}

}  // namespace lintrove
