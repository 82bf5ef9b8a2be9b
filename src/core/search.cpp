#include "core/search.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>

#include "core/log_format.h"
#include "core/log_lines.h"
#include "core/path_rules.h"
#include "core/reported_paths.h"
#include "core/tool_rules.h"
#include "core/unicode_text.h"

namespace lintrove {
namespace {

// How much of the tool's complaints about a failed file-name pass is logged.
constexpr std::size_t kDiagnosticsLimit = 4 * 1024;

// "--null" ends every path with a NUL instead of a line feed: a file name may
// hold line feeds, never a NUL.
std::vector<std::string> fileNameArguments(const std::vector<std::string>& folders) {
  std::vector<std::string> arguments = {"--files"};
  appendRuleArguments(arguments);
  arguments.insert(arguments.end(), {"--null", "--"});
  arguments.insert(arguments.end(), folders.begin(), folders.end());
  return arguments;
}

// "--null" puts a NUL after the path instead of ":", so a path holding ":" or
// a line feed stays whole.
std::vector<std::string> contentArguments(std::string_view query,
                                          const std::vector<std::string>& folders) {
  std::vector<std::string> arguments = {"--regexp", std::string(query)};
  appendRuleArguments(arguments);
  arguments.insert(arguments.end(), {"--no-heading", "--line-number", "--max-count", "1",
                                     "--max-columns", "120", "-i", "--null", "--"});
  arguments.insert(arguments.end(), folders.begin(), folders.end());
  return arguments;
}

// Calls `visit` with every path of a listing in which each path ends with a
// NUL. Nothing is trimmed: a path may begin or end with white space.
template <typename Visit>
void forEachListedPath(std::string_view listing, Visit visit) {
  std::size_t start = 0;
  while (start < listing.size()) {
    std::size_t end = listing.find('\0', start);
    if (end == std::string_view::npos) end = listing.size();
    if (end > start) visit(listing.substr(start, end - start));
    start = end + 1;
  }
}

// Adds hits, in order, a few lines after they are found: meanwhile the slot
// each one needs in the table of reported paths is fetched from memory.
class LaggedHits {
 public:
  LaggedHits(ReportedPaths& reported, SearchResults& results)
      : reported_(reported), results_(results) {}

  void add(std::string_view path, std::string_view snippet) {
    if (count_ == kLag) addOldest();
    pending_[(first_ + count_) % kLag] = {path, snippet, reported_.hashAhead(path)};
    ++count_;
  }

  void finish() {
    while (count_ > 0) addOldest();
  }

 private:
  static constexpr std::size_t kLag = 8;

  struct Hit {
    std::string_view path;
    std::string_view snippet;
    std::uint64_t hash = 0;
  };

  void addOldest() {
    const Hit& hit = pending_[first_];
    reported_.addNew(hit.path, hit.hash, [&]() -> SearchResult {
      const std::optional<std::string_view> dir = directoryOfView(hit.path);
      return {hit.path, lastElementView(hit.path),
              dir ? *dir : results_.keepText(directoryOf(hit.path)), hit.snippet};
    });
    first_ = (first_ + 1) % kLag;
    --count_;
  }

  ReportedPaths& reported_;
  SearchResults& results_;
  std::array<Hit, kLag> pending_;
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

void collectNameHits(std::string_view output, std::string_view loweredQuery,
                     ReportedPaths& reported, SearchResults& results) {
  LaggedHits hits(reported, results);
  std::string loweredName;
  forEachListedPath(output, [&](std::string_view path) {
    toLowerInto(lastElementView(path), loweredName);
    if (loweredName.find(loweredQuery) != std::string::npos) hits.add(path, {});
  });
  hits.finish();
}

// For a listing that holds the name hits only, as the index gives them.
void collectListedHits(std::string_view output, ReportedPaths& reported, SearchResults& results) {
  LaggedHits hits(reported, results);
  forEachListedPath(output, [&](std::string_view path) { hits.add(path, {}); });
  hits.finish();
}

// Each match is the path, NUL, the line number, ":", the line's text and a
// line feed. The path runs up to its NUL, line feeds included; the text up to
// the next line feed, which a line's text cannot hold.
void collectContentHits(std::string_view output, ReportedPaths& reported, SearchResults& results) {
  LaggedHits hits(reported, results);
  std::size_t at = 0;
  while (at < output.size()) {
    const std::size_t pathEnd = output.find('\0', at);
    if (pathEnd == std::string_view::npos) break;
    std::size_t lineEnd = output.find('\n', pathEnd);
    if (lineEnd == std::string_view::npos) lineEnd = output.size();
    const std::string_view numberAndText = output.substr(pathEnd + 1, lineEnd - pathEnd - 1);
    const std::size_t numberEnd = numberAndText.find(':');
    if (pathEnd > at && numberEnd != std::string_view::npos) {
      hits.add(output.substr(at, pathEnd - at), trimSpace(numberAndText.substr(numberEnd + 1)));
    }
    at = lineEnd + 1;
  }
  hits.finish();
}

std::string passSummary(std::string_view form, const ChildRun& run) {
  return logLine(form, {errorText(run.failure), std::to_string(run.out.size())});
}

// The folders to hand the tool. One that exists but is not a directory (a FIFO,
// a device) is left out: the tool would read it and might never end. One that
// does not exist is kept, so that the tool's complaint about it is logged.
std::vector<std::string> searchableFolders(std::vector<std::string> folders,
                                           const SearchContext& context) {
  std::erase_if(folders, [&context](const std::string& folder) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (!std::filesystem::exists(status) || std::filesystem::is_directory(status)) return false;
    context.log(logLine(kSearchFolderNotDirectory, {quote(folder)}));
    return true;
  });
  return folders;
}

SearchAnswer stoppedSearch(std::string_view query, const SearchContext& context) {
  context.log(logLine(kSearchStopped, {quote(query)}));
  return std::nullopt;
}

}  // namespace

SearchAnswer Search(std::string_view query, std::string_view folder, const SearchContext& context,
                    std::stop_token stop, const NameHitsFound& nameHitsFound) {
  context.log(logLine(kSearchCalled, {quote(query)}));
  if (trimSpace(query).empty()) return SearchResults{};

  context.log(logLine(kSearchCalledIn, {quote(query), quote(folder)}));
  const std::vector<std::string> folders = searchableFolders(
      folder.empty() ? context.defaultFolders : std::vector<std::string>{std::string(folder)},
      context);
  if (folders.empty()) {
    context.log(logLine(kSearchDone, {"0"}));
    return std::nullopt;
  }
  const std::string& tool = context.toolPath;
  std::string loweredQuery;
  toLowerInto(query, loweredQuery);

  SearchResults results;

  // The file-name pass: from the index where it can answer, else the tool's listing.
  CapturedOutput nameOutput;
  bool namesFiltered = false;
  if (context.indexedNames) {
    auto found = std::make_shared<std::string>();
    if (context.indexedNames(folders, loweredQuery, *found)) {
      context.log(logLine(kNamesFromIndex, {std::to_string(found->size())}));
      nameOutput = CapturedOutput(*found, found);
      namesFiltered = true;
    }
  }
  if (!namesFiltered) {
    ChildRun names = context.runChild(tool, fileNameArguments(folders), stop);
    context.log(passSummary(kNamesListed, names));
    if (names.stopped()) return stoppedSearch(query, context);
    // Only the tool's complaints: the listing itself runs to megabytes.
    if (names.failure) {
      context.log(logLine(kNamesComplaint, {clipped(names.err.view(), kDiagnosticsLimit)}));
    }
    nameOutput = std::move(names.out);
  }
  if (stop.stop_requested()) return stoppedSearch(query, context);
  // The content pass starts once the file-name pass has ended, and runs while
  // the file names are filtered here. Should no thread be available it runs
  // at get() instead, still after the file-name pass.
  std::future<ChildRun> contentRun = std::async(std::launch::async | std::launch::deferred, [&] {
    return context.runChild(tool, contentArguments(query, folders), stop);
  });

  // Every name hit is one path of the listing; reserving for all of them keeps
  // the list from being moved while it grows, and untouched room costs nothing.
  std::size_t listed = 0;
  forEachListedPath(nameOutput.view(), [&listed](std::string_view) { ++listed; });
  results.reserve(listed + 64);
  ReportedPaths reported(results, listed + 64);
  if (namesFiltered) {
    collectListedHits(nameOutput.view(), reported, results);
  } else {
    collectNameHits(nameOutput.view(), loweredQuery, reported, results);
  }
  if (nameHitsFound && !results.empty() && !stop.stop_requested()) nameHitsFound(results);

  ChildRun contents = contentRun.get();
  context.log(passSummary(kContentsRead, contents));
  if (contents.stopped()) return stoppedSearch(query, context);
  collectContentHits(contents.out.view(), reported, results);
  // The records view both outputs.
  results.holdOutput(std::move(nameOutput));
  results.holdOutput(std::move(contents.out));

  context.log(logLine(kSearchDone, {std::to_string(results.size())}));
  if (results.empty()) return std::nullopt;
  return results;
}

}  // namespace lintrove
