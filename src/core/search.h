#pragma once
// The file search: a file-name pass and a content pass of the search tool,
// merged into one list with no path twice.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lintrove {

struct SearchResult {
  std::string Path;
  std::string Name;
  std::string Dir;
  std::string Snippet;
};

// std::nullopt stands for "nothing matched" (JSON null); an empty list for a blank query.
using SearchAnswer = std::optional<std::vector<SearchResult>>;

struct SearchContext {
  std::string executablePath;               // as the system reported it at process start
  std::string startupDir;                   // working directory at process start
  std::vector<std::string> defaultFolders;  // used when no folder is given
};

SearchAnswer Search(std::string_view query, std::string_view folder, const SearchContext& context);

}  // namespace lintrove
