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
};

// Never fails: a tool that is missing or fails leaves that pass without hits.
// Once `stop` is requested the running pass is ended and the answer dropped
// (std::nullopt). A folder that is not a directory is never searched.
SearchAnswer Search(std::string_view query, std::string_view folder, const SearchContext& context,
                    std::stop_token stop = {});

}  // namespace lintrove
