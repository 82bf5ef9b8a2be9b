#include "core/folder_setting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "core/path_rules.h"

namespace lintrove {
namespace {

constexpr const char* kFileName = "dir.txt";
constexpr mode_t kNewFileMode = 0644;
// Name clashes among random temporary names are rare; a few retries suffice.
constexpr int kTempNameAttempts = 16;

std::string errorText(const char* action, const std::string& path, int error) {
  return std::string(action) + " " + path + ": " + std::strerror(error);
}

std::string randomTag() {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::random_device device;
  std::uniform_int_distribution<int> pick(0, sizeof(kDigits) - 2);
  std::string tag(12, '0');
  for (char& c : tag) c = kDigits[pick(device)];
  return tag;
}

bool writeAll(int fd, const std::string& data) {
  const char* next = data.data();
  size_t left = data.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, next, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    next += written;
    left -= static_cast<size_t>(written);
  }
  return true;
}

// The new content goes to a fresh file beside the old one, which is then
// renamed over it: O_EXCL and O_NOFOLLOW make sure we only ever write a file
// we just created, and rename replaces a link instead of following it. In a
// sticky folder such as /tmp, rename refuses to replace another user's file.
struct TempFile {
  std::string path;
  int fd = -1;
};

std::optional<TempFile> createTempBeside(const std::string& target, mode_t mode) {
  const std::string folder = directoryOf(target);
  const std::string prefix = "." + lastElement(target) + ".";
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    TempFile temp{joinPath({folder, prefix + randomTag()}), -1};
    temp.fd = ::open(temp.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (temp.fd >= 0) return temp;
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::string folderSettingPath() {
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string folder = (tmpdir != nullptr && *tmpdir != '\0') ? tmpdir : "/tmp";
  return cleanPath(folder + "/" + kFileName);
}

std::optional<std::string> saveFolderSetting(const std::string& path, const std::string& folder) {
  auto temp = createTempBeside(path, kNewFileMode);
  if (!temp) return errorText("cannot create", path, errno);

  // An existing setting file keeps the permissions its owner gave it.
  struct stat existing {};
  const bool keepMode = ::lstat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  const bool written = (!keepMode || ::fchmod(temp->fd, existing.st_mode & 07777) == 0) &&
                       writeAll(temp->fd, folder) && ::fsync(temp->fd) == 0;
  int error = written ? 0 : errno;
  if (::close(temp->fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp->path.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp->path.c_str());
    return errorText("cannot write", path, error);
  }
  return std::nullopt;
}

std::string loadFolderSetting(const std::string& path) {
  // O_NONBLOCK keeps a planted FIFO from stalling the open; it is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::string content;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got > 0) {
        content.append(buffer, static_cast<size_t>(got));
      } else if (got == 0) {
        break;
      } else if (errno != EINTR) {
        content.clear();
        break;
      }
    }
  }
  ::close(fd);
  return content;
}

}  // namespace lintrove
