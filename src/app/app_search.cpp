#include <chrono>

#include "app/app.h"
#include "platform/child_process.h"

namespace lintrove {

SearchAnswer App::Search(const std::string& query, const std::string& folder, std::stop_token stop,
                         const NameHitsFound& nameHitsFound) {
  // A search waits at most this long for the index to take in the changes
  // noticed before it; past that the search tool lists the names.
  constexpr std::chrono::milliseconds kIndexPatience{300};
  SearchContext context;
  context.toolPath = searchTool_;
  context.defaultFolders = foldersOf("");
  context.runChild = runChild;
  if (nameIndex_) {
    context.indexedNames = [this](const std::vector<std::string>& folders,
                                  std::string_view loweredQuery, std::string& out) {
      return nameIndex_->findNames(folders, loweredQuery, kIndexPatience, out);
    };
  }
  return lintrove::Search(query, folder, context, std::move(stop), nameHitsFound);
}

}  // namespace lintrove
