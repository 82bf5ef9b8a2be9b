#include "core/folder_setting.h"

#include "core/log.h"
#include "core/log_format.h"
#include "core/own_file.h"

namespace lintrove {
namespace {

// The chosen folder says something about the user: private, like the log.
constexpr mode_t kNewFileMode = 0600;
constexpr std::string_view kWhat = "folder setting";

// A folder's name never ends with a line feed; a setting written by a shell
// (echo PATH > dir.txt) does.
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
  return replaceOwnFile(path, folder, kNewFileMode);
}

std::string loadFolderSetting(const std::string& path, const std::string& legacyPath) {
  const OwnFile current = readOwnFile(path, kFolderSettingMaxBytes, FileTrust::AnyOwner, kWhat);
  if (current.missing && !legacyPath.empty()) {
    const OwnFile legacy =
        readOwnFile(legacyPath, kFolderSettingMaxBytes, FileTrust::OwnFileOnly, kWhat);
    if (legacy.content) {
      log("folder setting taken over from " + quote(legacyPath));
      saveFolderSetting(path, *legacy.content);
      return withoutLineEnd(*legacy.content);
    }
  }
  return withoutLineEnd(current.content.value_or(""));
}

}  // namespace lintrove
