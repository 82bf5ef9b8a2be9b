#include "core/folder_setting.h"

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

// The chosen folder says something about the user: private, like the log.
constexpr mode_t kNewFileMode = 0600;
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

enum class Trust { AnyOwner, OwnFileOnly };

struct SettingFile {
  bool missing = false;                // nothing at all at the path
  std::optional<std::string> content;  // set when the file was read
};

// Only a regular file is read: O_NOFOLLOW refuses a link, and O_NONBLOCK keeps
// a FIFO planted at the name from stalling the open before fstat refuses it.
SettingFile readSettingFile(const std::string& path, Trust trust) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {errno == ENOENT, std::nullopt};
  SettingFile file;
  struct stat info {};
  const bool trusted =
      ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      (trust == Trust::AnyOwner || (info.st_uid == ::geteuid() && (info.st_mode & 022) == 0));
  if (trusted && static_cast<std::size_t>(info.st_size) > kFolderSettingMaxBytes) {
    log("folder setting ignored: " + quote(path) + " is " + std::to_string(info.st_size) +
        " bytes, more than " + std::to_string(kFolderSettingMaxBytes));
  } else if (trusted) {
    // Read one byte past the limit, to notice a file that grew meanwhile.
    std::string content(kFolderSettingMaxBytes + 1, '\0');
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
    if (!failed && got <= kFolderSettingMaxBytes) {
      content.resize(got);
      file.content = std::move(content);
    }
  }
  ::close(fd);
  return file;
}

// `echo PATH > dir.txt`, or an editor, ends the file with a line end, which
// no folder name the user meant ends with.
std::string withoutLineEnd(std::string text) {
  if (text.ends_with('\n')) text.pop_back();
  if (text.ends_with('\r')) text.pop_back();
  return text;
}

}  // namespace

std::optional<std::string> saveFolderSetting(const std::string& path, const std::string& folder) {
  if (folder.size() > kFolderSettingMaxBytes) {
    return "cannot write " + path + ": the folder's path is " + std::to_string(folder.size()) +
           " bytes long";
  }
  makeFolders(directoryOf(path), kNewFolderMode);
  auto temp = createTempBeside(path, kNewFileMode);
  if (!temp) return failureText("cannot create", path, errno);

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
    return failureText("cannot write", path, error);
  }
  return std::nullopt;
}

std::string loadFolderSetting(const std::string& path, const std::string& legacyPath) {
  const SettingFile current = readSettingFile(path, Trust::AnyOwner);
  if (current.missing && !legacyPath.empty()) {
    const SettingFile legacy = readSettingFile(legacyPath, Trust::OwnFileOnly);
    if (legacy.content) {
      log("folder setting taken over from " + quote(legacyPath));
      saveFolderSetting(path, *legacy.content);
      return withoutLineEnd(*legacy.content);
    }
  }
  return withoutLineEnd(current.content.value_or(""));
}

}  // namespace lintrove
