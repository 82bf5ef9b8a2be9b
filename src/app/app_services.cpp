#include <sys/stat.h>

#include <charconv>

#include "app/app.h"
#include "core/folder_setting.h"
#include "core/log.h"
#include "core/log_format.h"
#include "core/log_lines.h"
#include "core/search_obstacle.h"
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

std::optional<std::string> App::SetPanelShape(const std::string& left, const std::string& top,
                                              const std::string& width, const std::string& height,
                                              const std::string& cornerRadius) {
  // Pixels of a window: nothing negative, nothing near the limits of an int.
  constexpr int kMostPixels = 1 << 16;
  auto pixels = [](const std::string& text) -> std::optional<int> {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0 ||
        value > kMostPixels) {
      return std::nullopt;
    }
    return value;
  };
  const std::optional<int> values[] = {pixels(left), pixels(top), pixels(width), pixels(height),
                                       pixels(cornerRadius)};
  for (const std::optional<int>& value : values) {
    if (!value) return "the panel's place, size and corner radius are whole pixels";
  }
  const PanelBounds panel{*values[0], *values[1], *values[2], *values[3], *values[4]};
  if (WindowContext* ctx = ctx_.load()) ctx->setPanelShape(panel);
  return std::nullopt;
}

std::string App::SelectFolder() {
  WindowContext* ctx = ctx_.load();
  if (ctx == nullptr) return {};
  const std::string home = homeFolder();
  if (!isRealFolder(home)) {
    log(logLine(kFolderDialogRefused, {quote(home)}));
    return {};
  }
  return ctx->chooseFolder(kFolderDialogTitle, home);
}

std::optional<std::string> App::SaveConfig(const std::string& folder) {
  // Searches look in this folder from now on, saved or not.
  if (auto line = changeScope(folder, std::nullopt)) log(*line);
  return saveFolderSetting(folderSettingPath(), folder);
}

std::string App::LoadConfig() {
  return loadFolderSetting(folderSettingPath(), legacyFolderSettingPath());
}

// The page asks as soon as the folder changes, before the change may have
// reached the scope: the folder it names, else the folders of the settings.
nlohmann::json App::SearchObstacle(const std::string& folder) {
  std::vector<std::string> settingsFolders;
  {
    std::lock_guard lock(scopeLock_);
    settingsFolders = scopeOf("", settings_, defaultSearchFolders(), {}).folders;
  }
  const std::optional<lintrove::SearchObstacle> obstacle =
      searchObstacleOf(searchTool_, folder, settingsFolders);
  if (obstacle) {
    log(logLine(kSearchObstacle,
                {searchObstacleKindName(obstacle->kind), quote(obstacle->subject)}));
  }
  return searchObstacleJson(obstacle);
}

std::string App::HomeFolder() { return homeFolder(); }

}  // namespace lintrove
