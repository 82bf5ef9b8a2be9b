#include <glib.h>

#include "core/path_rules.h"
#include "platform/user_files.h"

namespace lintrove {
namespace {

constexpr const char* kProgramFolder = "lintrove";

}  // namespace

std::string debugLogPath() {
  return joinPath({g_get_user_state_dir(), kProgramFolder, "debug.log"});
}

std::string folderSettingPath() {
  return joinPath({g_get_user_config_dir(), kProgramFolder, "dir.txt"});
}

std::string legacyFolderSettingPath() { return joinPath({g_get_tmp_dir(), "dir.txt"}); }

}  // namespace lintrove
