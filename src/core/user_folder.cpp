#include "core/user_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/folder_scan.h"
#include "core/path_rules.h"

namespace lintrove {

bool makeFolders(const std::string& folder, mode_t mode) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  if (errno != ENOENT) return false;
  const std::string parent = directoryOf(folder);
  if (parent != folder && !makeFolders(parent, mode)) return false;
  // Another process may make it at the same moment.
  return ::mkdir(folder.c_str(), mode) == 0 || (errno == EEXIST && isFolder(folder));
}

std::optional<std::string> makePrivateFolder(const std::string& folder) {
  if (!makeFolders(folder, 0700)) return "cannot make it: " + std::string(std::strerror(errno));
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return std::string("it is not a folder");
  }
  if (info.st_uid != ::geteuid()) return std::string("it belongs to another user");
  if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
    return "cannot make it private: " + std::string(std::strerror(errno));
  }
  return std::nullopt;
}

}  // namespace lintrove
