#include "core/content_search.h"

#include "core/log_lines.h"

namespace lintrove {
namespace {

// Past this many candidates the pass over the folders costs less than
// naming them all.
constexpr std::size_t kMostCandidates = 50'000;

}  // namespace

std::optional<ChildRun> indexedContentPass(
    ContentKeeper& keeper, const SearchScope& scope, const TrigramQuery& required,
    const std::string& tool, const ContentPassArguments& argumentsFor, const ChildRunner& runChild,
    const std::function<void(std::string_view)>& log, std::chrono::milliseconds patience,
    std::stop_token stop) {
  if (!required.narrows()) {
    log(logLine(kContentsWithoutIndex, {"the query requires no trigram"}));
    return std::nullopt;
  }
  auto found = keeper.candidates(required, scope, kMostCandidates, patience);
  if (const std::string* why = std::get_if<std::string>(&found)) {
    log(logLine(kContentsWithoutIndex, {*why}));
    return std::nullopt;
  }
  const ContentCandidates& candidates = std::get<ContentCandidates>(found);
  log(logLine(kContentsFromIndex,
              {std::to_string(candidates.size()), std::to_string(candidates.named.size()),
               std::to_string(candidates.walked.size())}));
  return runOnCandidates(candidates, tool, argumentsFor, runChild, keeper.folder(), stop);
}

}  // namespace lintrove
