#include "core/search_settings.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/own_file.h"
#include "core/path_rules.h"

namespace lintrove {
namespace {

constexpr mode_t kPrivateFileMode = 0600;
constexpr std::string_view kWhat = "search settings";
constexpr const char* kFolders = "folders";
constexpr const char* kExcluded = "excludedFolders";
constexpr const char* kHidden = "hiddenFiles";
constexpr const char* kIgnored = "ignoredFiles";

struct Parsed {
  nlohmann::json document;  // the whole file, keys of others included
  SearchSettings settings;
};

// Folders are absolute paths, each kept once, cleaned.
std::vector<std::string> foldersIn(const nlohmann::json& document, const char* key) {
  std::vector<std::string> folders;
  if (!document.contains(key)) return folders;
  const nlohmann::json& list = document.at(key);
  if (!list.is_array()) throw std::runtime_error(std::string("\"") + key + "\" is not a list");
  for (const nlohmann::json& entry : list) {
    if (!entry.is_string() || !entry.get_ref<const std::string&>().starts_with('/')) {
      throw std::runtime_error(std::string("\"") + key + "\" holds " + entry.dump() +
                               ", which is not an absolute path");
    }
    std::string folder = cleanPath(entry.get<std::string>());
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(std::move(folder));
    }
  }
  return folders;
}

bool switchIn(const nlohmann::json& document, const char* key) {
  if (!document.contains(key)) return false;
  if (!document.at(key).is_boolean()) {
    throw std::runtime_error(std::string("\"") + key + "\" is neither true nor false");
  }
  return document.at(key).get<bool>();
}

// The settings of a file's text, or why they cannot be read from it.
Parsed parse(const std::string& text) {
  Parsed parsed;
  try {
    parsed.document = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error&) {
    throw std::runtime_error("it is not JSON");
  }
  if (!parsed.document.is_object()) throw std::runtime_error("it holds no JSON object");
  parsed.settings.folders = foldersIn(parsed.document, kFolders);
  parsed.settings.excluded = foldersIn(parsed.document, kExcluded);
  parsed.settings.hiddenFiles = switchIn(parsed.document, kHidden);
  parsed.settings.ignoredFiles = switchIn(parsed.document, kIgnored);
  return parsed;
}

std::optional<std::string> checkFolders(const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    if (!folder.starts_with('/')) return "\"" + folder + "\" is not an absolute path";
    try {
      (void)nlohmann::json(folder).dump();
    } catch (const nlohmann::json::type_error&) {
      return "the name of a folder is not UTF-8 text";
    }
  }
  return std::nullopt;
}

}  // namespace

LoadedSearchSettings loadSearchSettings(const std::string& path) {
  const OwnFile file = readOwnFile(path, kSearchSettingsMaxBytes, FileTrust::AnyOwner, kWhat);
  if (file.missing) return {};
  const std::string where = path + " is not used: ";
  if (!file.content) {
    return {{},
            where + "it is no readable file of at most " +
                std::to_string(kSearchSettingsMaxBytes / 1024) + " KiB"};
  }
  try {
    return {parse(*file.content).settings, std::nullopt};
  } catch (const std::runtime_error& error) {
    return {{}, where + error.what()};
  }
}

std::optional<SearchSettings> parseSearchSettings(const std::string& json, std::string& why) {
  try {
    return parse(json).settings;
  } catch (const std::runtime_error& error) {
    why = error.what();
    return std::nullopt;
  }
}

std::optional<std::string> saveSearchSettings(const std::string& path,
                                              const SearchSettings& settings) {
  for (const auto* folders : {&settings.folders, &settings.excluded}) {
    if (auto problem = checkFolders(*folders)) return "cannot save the settings: " + *problem;
  }
  nlohmann::json document = nlohmann::json::object();
  const OwnFile file = readOwnFile(path, kSearchSettingsMaxBytes, FileTrust::AnyOwner, kWhat);
  if (!file.missing) {
    bool usable = false;
    try {
      if (file.content) document = parse(*file.content).document;
      usable = file.content.has_value();
    } catch (const std::runtime_error&) {
    }
    // Kept for its owner to look at: it may hold what they wrote by hand.
    if (!usable) std::rename(path.c_str(), (path + ".damaged").c_str());
  }
  document[kFolders] = settings.folders;
  document[kExcluded] = settings.excluded;
  document[kHidden] = settings.hiddenFiles;
  document[kIgnored] = settings.ignoredFiles;
  return replaceOwnFile(path, document.dump(2) + "\n", kPrivateFileMode);
}

}  // namespace lintrove
