#include <nlohmann/json.hpp>

#include "app/app.h"
#include "core/folder_setting.h"
#include "core/log.h"
#include "core/log_format.h"
#include "platform/home.h"
#include "platform/pseudo_file_systems.h"
#include "platform/user_files.h"

namespace lintrove {
namespace {

std::string scopeLine(const SearchScope& scope) {
  std::string line = "search scope:";
  for (const std::string& folder : scope.folders) line += " " + quote(folder);
  for (const std::string& folder : scope.excluded) line += " not " + quote(folder);
  if (scope.hiddenFiles) line += ", hidden files";
  if (scope.ignoredFiles) line += ", ignored files";
  return line;
}

}  // namespace

std::vector<std::string> App::loadScope() {
  std::vector<std::string> lines;
  const LoadedSearchSettings loaded = loadSearchSettings(searchSettingsPath());
  if (loaded.damage) lines.push_back("search settings: " + *loaded.damage);
  if (auto line = changeScope(LoadConfig(), loaded.settings)) lines.push_back(std::move(*line));
  return lines;
}

std::optional<std::string> App::changeScope(std::optional<std::string> chosenFolder,
                                            std::optional<SearchSettings> settings) {
  std::lock_guard lock(scopeLock_);
  if (chosenFolder) chosenFolder_ = std::move(*chosenFolder);
  if (settings) settings_ = std::move(*settings);
  auto scope = std::make_shared<const SearchScope>(
      scopeOf(chosenFolder_, settings_, defaultSearchFolders(), pseudoFileSystemMounts()));
  if (scope_ && *scope_ == *scope) return std::nullopt;
  scope_ = scope;
  // Under the lock, so that the indexes follow the scopes in the order made.
  if (nameIndex_) nameIndex_->follow(*scope);
  if (contentKeeper_) contentKeeper_->follow(*scope);
  return scopeLine(*scope);
}

std::shared_ptr<const SearchScope> App::scope() {
  std::lock_guard lock(scopeLock_);
  return scope_;
}

BridgeOutcome App::LoadSettings() {
  const LoadedSearchSettings loaded = loadSearchSettings(searchSettingsPath());
  if (!loaded.damage) {
    if (auto line = changeScope(std::nullopt, loaded.settings)) log(*line);
  }
  nlohmann::json answer = {
      {"folders", loaded.settings.folders},
      {"excludedFolders", loaded.settings.excluded},
      {"hiddenFiles", loaded.settings.hiddenFiles},
      {"ignoredFiles", loaded.settings.ignoredFiles},
      {"defaultFolders", defaultSearchFolders()},
      {"damage", loaded.damage ? nlohmann::json(*loaded.damage) : nlohmann::json()},
  };
  return BridgeOutcome::resolve(
      {answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
}

std::optional<std::string> App::SaveSettings(const std::string& settingsJson) {
  std::string why;
  std::optional<SearchSettings> settings = parseSearchSettings(settingsJson, why);
  if (!settings) return "the settings are not in their form: " + why;
  if (auto failure = saveSearchSettings(searchSettingsPath(), *settings)) return failure;
  if (auto line = changeScope(std::nullopt, std::move(*settings))) log(*line);
  return std::nullopt;
}

}  // namespace lintrove
