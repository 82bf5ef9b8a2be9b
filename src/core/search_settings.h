#pragma once
// The search settings the user keeps in the settings view: the folders
// searched when no folder is chosen, the folders never searched, and whether
// hidden files and the files that ignore rules leave out are searched too.
// Kept as JSON in a file of the user's own, private to the user; keys this
// version does not know are kept as they are.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace lintrove {

struct SearchSettings {
  // Absolute and cleaned; empty for the user's default folders.
  std::vector<std::string> folders;
  std::vector<std::string> excluded;
  bool hiddenFiles = false;
  bool ignoredFiles = false;

  friend bool operator==(const SearchSettings&, const SearchSettings&) = default;
};

inline constexpr std::size_t kSearchSettingsMaxBytes = 1 << 20;

struct LoadedSearchSettings {
  SearchSettings settings;  // the defaults when the file is missing or damaged
  // Why the file could not be used, in words for the user; the file is left
  // as it is.
  std::optional<std::string> damage;
};

LoadedSearchSettings loadSearchSettings(const std::string& path);

// The settings of a JSON text in the file's form (other keys are ignored);
// std::nullopt, with `why` said, when it holds none.
std::optional<SearchSettings> parseSearchSettings(const std::string& json, std::string& why);

// Writes the settings (atomically, a new file private to the user), keeping
// the keys of the file this version does not know. A damaged file is kept
// beside it as "settings.json.damaged" first. Returns the error text on
// failure, also for a folder whose path is not UTF-8 or not absolute.
std::optional<std::string> saveSearchSettings(const std::string& path,
                                              const SearchSettings& settings);

}  // namespace lintrove
