#pragma once
// The file search: a file-name pass and a content pass of the search tool,
// merged into one list with no path twice.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/log.h"
#include "core/search_results.h"

namespace lintrove {

// std::nullopt stands for "nothing matched" (JSON null); an empty list for a blank query.
using SearchAnswer = std::optional<SearchResults>;

struct SearchContext {
  std::string executablePath;               // as the system reported it at process start
  std::string startupDir;                   // working directory at process start
  std::vector<std::string> defaultFolders;  // used when no folder is given
  // Where progress lines go; the debug log unless a test listens in.
  std::function<void(std::string_view)> log = [](std::string_view line) { lintrove::log(line); };
};

// Never fails: a tool that is missing or fails leaves that pass without hits.
SearchAnswer Search(std::string_view query, std::string_view folder, const SearchContext& context);

}  // namespace lintrove
