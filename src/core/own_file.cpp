#include "core/own_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "core/log.h"
#include "core/log_format.h"
#include "core/path_rules.h"
#include "core/user_folder.h"
#include "core/write_all.h"

namespace lintrove {
namespace {

constexpr mode_t kNewFolderMode = 0700;
// Name clashes among random temporary names are rare; a few retries suffice.
constexpr int kTempNameAttempts = 16;

// "cannot write PATH: REASON", for the page to show.
std::string failureText(const char* action, const std::string& path, int error) {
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

// O_EXCL and O_NOFOLLOW make sure we only ever write a file we just created,
// and rename replaces a link instead of following it. In a sticky folder such
// as /tmp, rename refuses to replace another user's file.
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

// Only a regular file is read: O_NOFOLLOW refuses a link, and O_NONBLOCK keeps
// a FIFO planted at the name from stalling the open before fstat refuses it.
OwnFile readOwnFile(const std::string& path, std::size_t maxBytes, FileTrust trust,
                    std::string_view what) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {errno == ENOENT, std::nullopt};
  OwnFile file;
  struct stat info {};
  const bool trusted =
      ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      (trust == FileTrust::AnyOwner || (info.st_uid == ::geteuid() && (info.st_mode & 022) == 0));
  if (trusted && static_cast<std::size_t>(info.st_size) > maxBytes) {
    log(std::string(what) + " ignored: " + quote(path) + " is " + std::to_string(info.st_size) +
        " bytes, more than " + std::to_string(maxBytes));
  } else if (trusted) {
    // Read one byte past the limit, to notice a file that grew meanwhile.
    std::string content(maxBytes + 1, '\0');
    std::size_t got = 0;
    bool failed = false;
    while (got < content.size()) {
      const ssize_t n = ::read(fd, content.data() + got, content.size() - got);
      if (n > 0) {
        got += static_cast<std::size_t>(n);
      } else if (n == 0) {
        break;
      } else if (errno != EINTR) {
        failed = true;
        break;
      }
    }
    if (!failed && got <= maxBytes) {
      content.resize(got);
      file.content = std::move(content);
    }
  }
  ::close(fd);
  return file;
}

std::optional<std::string> replaceOwnFile(const std::string& path, std::string_view content,
                                          mode_t newFileMode) {
  makeFolders(directoryOf(path), kNewFolderMode);
  auto temp = createTempBeside(path, newFileMode);
  if (!temp) return failureText("cannot create", path, errno);

  struct stat existing {};
  const bool keepMode = ::lstat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  const bool written = (!keepMode || ::fchmod(temp->fd, existing.st_mode & 07777) == 0) &&
                       writeAll(temp->fd, content) && ::fsync(temp->fd) == 0;
  int error = written ? 0 : errno;
  if (::close(temp->fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp->path.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp->path.c_str());
    return failureText("cannot write", path, error);
  }
  return std::nullopt;
}

}  // namespace lintrove
