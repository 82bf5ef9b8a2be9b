#include <chrono>
#include <ctime>

#include "app/app.h"
#include "core/content_search.h"
#include "core/folder_scan.h"
#include "platform/child_process.h"
#include "platform/content_types.h"
#include "platform/recent_files.h"
#include "platform/user_files.h"

namespace lintrove {
namespace {

// A search waits at most this long for the index to take in the changes
// noticed before it; past that the search tool lists the names.
constexpr std::chrono::milliseconds kIndexPatience{300};

}  // namespace

SearchContext App::searchContext(const SearchScope& scope,
                                 std::optional<std::chrono::milliseconds> patience) {
  SearchContext context;
  context.toolPath = searchTool_;
  context.scope = scope;
  context.runChild = runChild;
  context.types = systemContentTypes();
  context.uses = currentUses();
  if (nameIndex_) {
    context.indexedNames = [this, patience](const SearchScope& searched, NameHits& hits,
                                            std::stop_token stop, std::string& whyNot) {
      return nameIndex_->rankNames(searched, hits, patience, stop, whyNot);
    };
  }
  if (contentKeeper_) {
    context.indexedContent = [this, log = context.log](const SearchScope& searched,
                                                       const TrigramQuery& required,
                                                       const ContentPassArguments& argumentsFor,
                                                       std::stop_token stop) {
      return indexedContentPass(*contentKeeper_, searched, required, searchTool_, argumentsFor,
                                runChild, log, kIndexPatience, std::move(stop));
    };
  }
  return context;
}

// The page's folder is the scope's already: every search looks where the one
// scope says, which the index follows too.
std::optional<SearchAnswer> App::Search(const std::string& query, const std::string&,
                                        std::stop_token stop, const NameHitsFound& nameHitsFound) {
  const std::shared_ptr<const SearchScope> scope = this->scope();
  return lintrove::Search(query, scope->chosenFolder, searchContext(*scope, kIndexPatience),
                          kRowsShown, std::move(stop), nameHitsFound);
}

// Rows drawn as the user types are replaced by the search 300 ms after the
// last key, which waits for the index: these need not, and a key press
// should not wake the index's thread.
std::optional<SearchAnswer> App::SearchNames(const std::string& query, const std::string&,
                                             std::stop_token stop) {
  const std::shared_ptr<const SearchScope> scope = this->scope();
  return lintrove::SearchNames(query, scope->chosenFolder, searchContext(*scope, std::nullopt),
                               kRowsShown, std::move(stop));
}

void App::noteUse(const std::string& path) { useHistory_->record(path, std::time(nullptr)); }

std::shared_ptr<const UseTimes> App::currentUses() {
  const std::string recentList = recentlyUsedListPath();
  const std::optional<std::int64_t> recentStamp = changeTimeOf(recentList);
  const std::uint64_t historyVersion = useHistory_->version();
  std::lock_guard lock(usesLock_);
  if (!uses_ || historyVersion != usesHistoryVersion_ || recentStamp != usesRecentListStamp_) {
    const std::vector<FileUse> recorded = useHistory_->uses();
    const std::vector<FileUse> recent =
        recentStamp ? readRecentlyUsedList(recentList) : std::vector<FileUse>{};
    uses_ = std::make_shared<const UseTimes>(UseTimes{&recorded, &recent});
    usesHistoryVersion_ = historyVersion;
    usesRecentListStamp_ = recentStamp;
  }
  return uses_;
}

}  // namespace lintrove
