#include <glib.h>

#include "core/path_rules.h"
#include "platform/session_setup.h"
#include "platform/user_files.h"

namespace lintrove {
namespace {

constexpr const char* kProgramFolder = "lintrove";

// The base-directory rules say a relative $XDG_* value is to be ignored, which
// GLib's own lookup does not do: the file would land below whatever folder
// the program was started in.
std::string userFolder(const char* fromGlib, const char* defaultBelowHome) {
  if (g_path_is_absolute(fromGlib)) return fromGlib;
  return joinPath({g_get_home_dir(), defaultBelowHome});
}

}  // namespace

std::string debugLogPath() {
  return joinPath(
      {userFolder(g_get_user_state_dir(), ".local/state"), kProgramFolder, "debug.log"});
}

std::string useHistoryPath() {
  return joinPath({userFolder(g_get_user_state_dir(), ".local/state"), kProgramFolder, "uses"});
}

std::string recentlyUsedListPath() {
  return joinPath({userFolder(g_get_user_data_dir(), ".local/share"), "recently-used.xbel"});
}

std::string folderSettingPath() {
  return joinPath({userFolder(g_get_user_config_dir(), ".config"), kProgramFolder, "dir.txt"});
}

std::string shortcutAdviceMarkPath() {
  return joinPath(
      {userFolder(g_get_user_state_dir(), ".local/state"), kProgramFolder, "told-shortcut"});
}

std::string cacheFolder() {
  return joinPath({userFolder(g_get_user_cache_dir(), ".cache"), kProgramFolder});
}

std::string searchSettingsPath() {
  return joinPath(
      {userFolder(g_get_user_config_dir(), ".config"), kProgramFolder, "settings.json"});
}

std::string legacyFolderSettingPath() { return joinPath({g_get_tmp_dir(), "dir.txt"}); }

std::string autostartPath(const std::string& fileName) {
  return joinPath({userFolder(g_get_user_config_dir(), ".config"), "autostart", fileName});
}

}  // namespace lintrove
