#pragma once
// The file search: a file-name pass and a content pass of the search tool,
// merged into one list with no path twice.
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/child_run.h"
#include "core/log.h"
#include "core/search_results.h"

namespace lintrove {

// std::nullopt stands for "nothing matched" (JSON null); an empty list for a blank query.
using SearchAnswer = std::optional<SearchResults>;

struct SearchContext {
  std::string toolPath;                     // the search tool, as the platform located it
  std::vector<std::string> defaultFolders;  // used when no folder is given
  ChildRunner runChild;                     // starts the tool's passes
  // Where progress lines go; the debug log unless a test listens in.
  std::function<void(std::string_view)> log = [](std::string_view line) { lintrove::log(line); };
  // Serves the file-name pass from an index of the tool's listing: appends,
  // a NUL after each, the paths under `folders` whose lower-cased last element
  // contains `loweredQuery`, and returns true; returns false, leaving `out`
  // alone, when it cannot answer for exactly these folders now, and the tool
  // lists the names instead. Unset: the tool always lists them.
  std::function<bool(const std::vector<std::string>& folders, std::string_view loweredQuery,
                     std::string& out)>
      indexedNames;
};

// Called once the file-name hits are known, before the content pass has
// ended, with the list as it stands: the name hits and nothing else.
using NameHitsFound = std::function<void(const SearchResults& nameHits)>;

// Never fails: a tool that is missing or fails leaves that pass without hits.
// Once `stop` is requested the running pass is ended and the answer dropped
// (std::nullopt). A folder that is not a directory is never searched.
// `nameHitsFound`, when set, hears of a non-empty set of name hits early.
SearchAnswer Search(std::string_view query, std::string_view folder, const SearchContext& context,
                    std::stop_token stop = {}, const NameHitsFound& nameHitsFound = {});

}  // namespace lintrove
