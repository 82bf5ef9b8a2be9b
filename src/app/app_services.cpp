#include <sys/stat.h>

#include "app/app.h"
#include "core/file_uri.h"
#include "core/folder_setting.h"
#include "platform/file_reveal.h"
#include "platform/home.h"
#include "platform/user_files.h"

namespace lintrove {
namespace {

constexpr const char* kFolderDialogTitle = "Choose folder";

// A folder in its own right: a link to a folder does not count.
bool isRealFolder(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

void App::HideWindow() {
  if (WindowContext* ctx = ctx_.load()) ctx->hide();
}

void App::OpenInFinder(const std::string& pathOrUri) {
  revealInFileManager(pathFromPage(pathOrUri));
}

std::string App::SelectFolder() {
  WindowContext* ctx = ctx_.load();
  if (ctx == nullptr) return {};
  const std::string home = homeFolder();
  if (!isRealFolder(home)) return {};
  return ctx->chooseFolder(kFolderDialogTitle, home);
}

std::optional<std::string> App::SaveConfig(const std::string& folder) {
  return saveFolderSetting(folderSettingPath(), folder);
}

std::string App::LoadConfig() {
  return loadFolderSetting(folderSettingPath(), legacyFolderSettingPath());
}

}  // namespace lintrove
