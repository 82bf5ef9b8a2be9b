#include <glib.h>

#include <algorithm>
#include <utility>

#include "core/path_rules.h"
#include "platform/home.h"

namespace lintrove {
namespace {

// The user's folders for desktop files, documents and downloads as their
// user-dirs.dirs names them (localized names, folders moved elsewhere), and the
// English name below the home for one it leaves unset. A folder set to the home
// itself is how that file disables one: searching the whole home instead is
// never what the user meant.
std::string userFolder(GUserDirectory kind, const char* englishName, const std::string& home) {
  const char* configured = g_get_user_special_dir(kind);
  if (configured != nullptr && g_path_is_absolute(configured)) {
    std::string folder = cleanPath(configured);
    if (folder != home) return folder;
  }
  return joinPath({home, englishName});
}

}  // namespace

std::string homeFolder() {
  // GLib's home is HOME, else the password database's entry; the user's
  // folders of user-dirs.dirs are found from it, so every folder shares it.
  // Cleaned: "HOME=/home/u/" must neither double the "/" before a folder name
  // nor make a caller's lstat follow a link at the end of the path.
  return cleanPath(g_get_home_dir());
}

std::vector<std::string> defaultSearchFolders() {
  const std::string home = homeFolder();
  std::vector<std::string> folders;
  for (const auto& [kind, englishName] : {std::pair{G_USER_DIRECTORY_DESKTOP, "Desktop"},
                                          std::pair{G_USER_DIRECTORY_DOCUMENTS, "Documents"},
                                          std::pair{G_USER_DIRECTORY_DOWNLOAD, "Downloads"}}) {
    std::string folder = userFolder(kind, englishName, home);
    // Two kinds may share one folder; it is searched once.
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(std::move(folder));
    }
  }
  return folders;
}

ToolEnvironment searchToolEnvironment() {
  const auto variable = [](const char* name) {
    const char* value = g_getenv(name);
    return std::string(value != nullptr ? value : "");
  };
  return {homeFolder(), variable("XDG_CONFIG_HOME"), variable("GIT_CONFIG_GLOBAL"),
          variable("GIT_CONFIG_SYSTEM"), variable("RIPGREP_CONFIG_PATH")};
}

}  // namespace lintrove
