#include "core/user_folder.h"

#include <sys/stat.h>

#include <cerrno>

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

}  // namespace lintrove
