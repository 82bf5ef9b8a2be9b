#include "core/folder_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "core/unique_fd.h"

namespace lintrove {

namespace {

struct CloseFolder {
  void operator()(DIR* folder) const { ::closedir(folder); }
};

}  // namespace

std::optional<std::vector<std::string>> subfoldersOf(const std::string& path) {
  UniqueFd opened(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!opened) return std::nullopt;
  const int fd = opened.get();
  // From here the stream owns the descriptor.
  const std::unique_ptr<DIR, CloseFolder> folder(::fdopendir(fd));
  if (folder == nullptr) return std::nullopt;
  opened.release();
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(folder.get())) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    bool isFolder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat status;
      isFolder = ::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                 S_ISDIR(status.st_mode);
    }
    if (isFolder) names.emplace_back(entry->d_name);
  }
  return names;
}

std::optional<std::int64_t> changeTimeOf(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec;
}

std::optional<EntryStamp> stampOf(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  EntryStamp stamp;
  stamp.device = status.st_dev;
  stamp.inode = status.st_ino;
  stamp.isFolder = S_ISDIR(status.st_mode);
  stamp.changed =
      static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec;
  stamp.size = status.st_size;
  return stamp;
}

std::uint8_t folderAccessOf(const std::string& path) {
  std::uint8_t access = 0;
  if (::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0) access |= kMayRead;
  if (::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0) access |= kMayEnter;
  return access;
}

namespace {

// A link's own time where it points nowhere: the link is what the listing holds.
std::optional<std::int64_t> modifiedTimeAt(int folder, const char* name) {
  struct stat status;
  if (::fstatat(folder, name, &status, 0) != 0 &&
      ::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(status.st_mtim.tv_sec);
}

}  // namespace

std::optional<std::int64_t> modifiedTimeOf(const std::string& path) {
  return modifiedTimeAt(AT_FDCWD, path.c_str());
}

std::vector<std::int64_t> modifiedTimesIn(const std::string& folder,
                                          const std::vector<std::string_view>& names) {
  std::vector<std::int64_t> times(names.size(), 0);
  const UniqueFd opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!opened) return times;
  std::string name;
  for (std::size_t i = 0; i < names.size(); ++i) {
    name.assign(names[i]);
    times[i] = modifiedTimeAt(opened.get(), name.c_str()).value_or(0);
  }
  return times;
}

bool isFolder(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace lintrove
