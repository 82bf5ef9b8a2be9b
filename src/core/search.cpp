#include "core/search.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <unordered_set>

#include "core/background_run.h"
#include "core/best_ranked.h"
#include "core/content_pass.h"
#include "core/log_format.h"
#include "core/log_lines.h"
#include "core/matched_line.h"
#include "core/path_rules.h"
#include "core/query.h"
#include "core/query_match.h"
#include "core/search_obstacle.h"
#include "core/text_fold.h"
#include "core/tool_rules.h"
#include "core/unicode_text.h"
#include "core/folder_scan.h"

namespace lintrove {
namespace {

// How much of the tool's complaints about a failed file-name pass is logged.
constexpr std::size_t kDiagnosticsLimit = 4 * 1024;
// Paths between two looks at the stop token.
constexpr std::size_t kPathsBetweenStopChecks = 4096;

// "--null" ends every path with a NUL instead of a line feed: a file name may
// hold line feeds, never a NUL.
std::vector<std::string> fileNameArguments(const std::vector<std::string>& folders,
                                           const std::vector<std::string>& scopeArguments) {
  std::vector<std::string> arguments = {"--files"};
  appendRuleArguments(arguments);
  arguments.insert(arguments.end(), scopeArguments.begin(), scopeArguments.end());
  arguments.insert(arguments.end(), {"--null", "--"});
  arguments.insert(arguments.end(), folders.begin(), folders.end());
  return arguments;
}

// How the first term's walk prints a hit: "--null" puts a NUL after the path
// instead of ":", so a path holding ":" or a line feed stays whole. The column
// and the line's offset in the file say where the match is, for a snippet
// around it (see matched_line.h).
const std::vector<std::string> kContentHitForm = {"--no-heading",
                                                  "--line-number",
                                                  "--column",
                                                  "--byte-offset",
                                                  "--max-count",
                                                  "1",
                                                  "--max-columns",
                                                  std::to_string(kMatchedLineBytes),
                                                  "--max-columns-preview",
                                                  "--null"};

// Whether one folder lies inside another (or is given twice), so that the
// tool lists some paths once for each.
bool foldersOverlap(const std::vector<std::string>& folders) {
  const auto inside = [](std::string_view inner, std::string_view outer) {
    inner = withoutTrailingSlash(inner);
    outer = withoutTrailingSlash(outer);
    return inner == outer || outer == "/" ||
           (inner.starts_with(outer) && inner.size() > outer.size() && inner[outer.size()] == '/');
  };
  for (std::size_t i = 0; i < folders.size(); ++i) {
    for (std::size_t j = 0; j < folders.size(); ++j) {
      if (i != j && inside(folders[i], folders[j])) return true;
    }
  }
  return false;
}

// Folders between the searched folder that holds `path` (the innermost, where
// folders overlap) and the file, from the path as the tool printed it.
std::size_t depthBelow(const std::vector<std::string>& folders, std::string_view path) {
  std::size_t rootLength = 0;
  for (const std::string& folder : folders) {
    const std::string_view root = withoutTrailingSlash(folder);
    const bool holds = path.starts_with(root) && path.size() > root.size() &&
                       (path[root.size()] == '/' || root.ends_with('/'));
    if (holds && root.size() >= rootLength) rootLength = root.size();
  }
  std::string_view below = path.substr(rootLength);
  while (below.starts_with('/')) below.remove_prefix(1);
  return static_cast<std::size_t>(std::count(below.begin(), below.end(), '/'));
}

// Calls `visit` with every path of a listing in which each path ends with a
// NUL, until `stop` is requested. Nothing is trimmed: a path may begin or end
// with white space.
template <typename Visit>
void forEachListedPath(std::string_view listing, std::stop_token stop, Visit visit) {
  std::size_t start = 0;
  for (std::size_t seen = 0; start < listing.size(); ++seen) {
    if (seen % kPathsBetweenStopChecks == 0 && stop.stop_requested()) return;
    std::size_t end = listing.find('\0', start);
    if (end == std::string_view::npos) end = listing.size();
    if (end > start) visit(listing.substr(start, end - start));
    start = end + 1;
  }
}

// Each match is the path, NUL, the numbers and text of its line (see
// parseMatchedLine) and a line feed. The path runs up to its NUL, line feeds
// included; the text up to the next line feed, which a line's text cannot
// hold. `visit` hears the path and the printed line.
template <typename Visit>
void forEachContentHit(std::string_view output, Visit visit) {
  std::size_t at = 0;
  while (at < output.size()) {
    const std::size_t pathEnd = output.find('\0', at);
    if (pathEnd == std::string_view::npos) break;
    std::size_t lineEnd = output.find('\n', pathEnd);
    if (lineEnd == std::string_view::npos) lineEnd = output.size();
    const std::string_view printed = output.substr(pathEnd + 1, lineEnd - pathEnd - 1);
    if (pathEnd > at && parseMatchedLine(printed)) visit(output.substr(at, pathEnd - at), printed);
    at = lineEnd + 1;
  }
}

bool isSearchedOrOutside(std::string_view folder, const std::vector<std::string>& folders) {
  bool inside = false;
  for (const std::string& searched : folders) {
    const std::string_view root = withoutTrailingSlash(searched);
    if (root == folder) return true;
    inside = inside || isWithin(folder, root);
  }
  return !inside;
}

// Ranks the files of the tool's own listing of `folders`, and, for
// type:folder, the folders that hold them (below the searched folders).
void offerListedNames(std::string_view listing, const std::vector<std::string>& folders,
                      NameHits& hits, std::stop_token stop) {
  std::string folded;
  std::string pathText;
  std::unordered_set<std::string_view> foldersSeen;
  const auto offer = [&](std::string_view path, bool isFolder) {
    const std::string_view name = lastElementView(path);
    foldInto(name, folded);
    const std::size_t slash = path.rfind('/');
    const std::string_view folder = slash == std::string_view::npos ? "" : path.substr(0, slash);
    hits.offer(
        name, folded, depthBelow(folders, path), folderKeyOf(folder), [&] { return path; },
        [&] { return folder; },
        [&] {
          pathText.assign(path);
          return modifiedTimeOf(pathText);
        },
        isFolder);
  };
  forEachListedPath(listing, stop, [&](std::string_view path) {
    if (hits.wantsFiles()) offer(path, false);
    if (!hits.wantsFolders()) return;
    // The folders between the file and the searched folder, each once.
    for (std::size_t slash = path.rfind('/'); slash != std::string_view::npos && slash > 0;
         slash = path.rfind('/', slash - 1)) {
      const std::string_view folder = path.substr(0, slash);
      if (isSearchedOrOutside(folder, folders) || !foldersSeen.insert(folder).second) break;
      offer(folder, true);
    }
  });
}

struct ContentOnlyHits {
  std::size_t count = 0;
  // The best; in place of a snippet each holds its printed line, a view of the
  // tool's output: only the rows shown are cut (see answerOf).
  std::vector<RankedHit> ranked;
};

// The content hits that are not name hits, ranked among themselves by all
// but the match; a file the name pass found is listed once, as a name hit.
// A hit must hold every term (`holdingAll`, when there are more than one) and
// meet the query's path words, exclusions and filters.
ContentOnlyHits rankContentOnlyHits(
    std::string_view output, const std::vector<std::string>& folders, const NameHits& names,
    const NameHitsSetup& setup, const std::optional<std::unordered_set<std::string>>& holdingAll) {
  ContentOnlyHits hits;
  BestRanked best(setup.keep - std::min(setup.keep, names.ranked().size()));
  QueryMatch match(setup.query, setup.types, setup.clock);
  std::unordered_set<std::string_view> seen;
  std::string folded;
  std::string foldedFolder;
  std::string pathText;
  const std::int64_t now = setup.clock.now;
  forEachContentHit(output, [&](std::string_view path, std::string_view printed) {
    if (holdingAll && !holdingAll->contains(std::string(path))) return;
    const std::string_view name = lastElementView(path);
    foldInto(name, folded);
    if (match.nameHoldsWords(folded) && names.holds(path)) return;
    if (match.needsFolder()) foldInto(path.substr(0, path.size() - name.size()), foldedFolder);
    if (!match.passesPathFilters(name, folded, foldedFolder, false)) return;
    if (std::any_of(setup.excluded.begin(), setup.excluded.end(),
                    [&](const std::string& folder) { return isWithin(path, folder); })) {
      return;
    }
    pathText.assign(path);
    std::optional<std::int64_t> modified;
    if (match.needsFacts()) {
      const std::optional<FileFacts> facts = factsOf(pathText);
      if (!facts || !match.passesFacts(*facts)) return;
      modified = facts->modified;
    }
    // The tool names a file once a folder, so twice only where folders overlap;
    // a path is listed once whatever it prints.
    if (!seen.insert(path).second) return;
    ++hits.count;
    RankFacts facts{MatchClass::ContentOnly, std::nullopt, now, depthBelow(folders, path), name};
    if (setup.uses && setup.uses->mayHaveUsed(name)) facts.lastUse = setup.uses->lastUse(path);
    if (!best.mayKeep(rankKeyOf(facts, now))) return;
    facts.modified = modified ? modified : modifiedTimeOf(pathText);
    const RankKey key = rankKeyOf(facts, now);
    if (best.mayKeep(key)) best.offer(key, path, printed);
  });
  hits.ranked = best.take();
  return hits;
}

void addRecord(SearchResults& results, std::string_view path, std::string_view snippet) {
  const std::string_view kept = results.keepText(path);
  const std::optional<std::string_view> dir = directoryOfView(kept);
  results.addViews(
      {kept, lastElementView(kept), dir ? *dir : results.keepText(directoryOf(kept)), snippet});
}

// `matchLength`: about how long a match is, in bytes.
SearchAnswer answerOf(const NameHits& names, const ContentOnlyHits& contentOnly = {},
                      std::size_t matchLength = 0) {
  SearchAnswer answer;
  answer.count = names.count() + contentOnly.count;
  answer.records.reserve(names.ranked().size() + contentOnly.ranked.size());
  for (const RankedHit& hit : names.ranked()) addRecord(answer.records, hit.path, {});
  SearchResults& records = answer.records;
  const auto keep = [&records](std::string text) { return records.keepText(text); };
  for (const RankedHit& hit : contentOnly.ranked) {
    const std::string_view snippet =
        contentSnippet(hit.path, *parseMatchedLine(hit.snippet), matchLength, keep);
    addRecord(records, hit.path, snippet);
  }
  return answer;
}

NameHitsSetup setupFor(Query query, const SearchScope& scope, const SearchContext& context,
                       std::size_t keep) {
  NameHitsSetup setup;
  setup.query = std::move(query);
  setup.types = context.types;
  setup.clock = FilterClock::current();
  setup.excluded = scope.excluded;
  setup.keep = keep;
  setup.uses = context.uses;
  setup.maySeeTwice = foldersOverlap(scope.folders);
  return setup;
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

// The context's scope, or, for a folder given, that folder in its place.
SearchScope searchedScope(std::string_view folder, const SearchContext& context) {
  SearchScope scope = context.scope;
  if (!folder.empty()) {
    scope.folders = {std::string(folder)};
    scope.chosenFolder = folder;
  }
  return scope;
}

std::string passSummary(std::string_view form, const ChildRun& run) {
  return logLine(form, {errorText(run.failure), std::to_string(run.out.size())});
}

// One log line per line of the tool's complaints, each with its time stamp.
void logDiagnostics(const SearchContext& context, std::string_view text) {
  const std::string kept = clipped(text, kDiagnosticsLimit);
  std::string_view rest = kept;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    context.log(logLine(kNamesComplaint, {rest.substr(0, end)}));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
}

void logFirstRow(const SearchContext& context, const NameHits& names,
                 const ContentOnlyHits& contentOnly) {
  const RankedHit* first = !names.ranked().empty()       ? &names.ranked().front()
                           : !contentOnly.ranked.empty() ? &contentOnly.ranked.front()
                                                         : nullptr;
  if (first != nullptr) {
    context.log(logLine(kSearchFirstRow, {describeRankKey(first->key), quote(first->path)}));
  }
}

// What a file must hold, as trigrams, to hold every term: a content hit
// holds every one, so the content index may narrow the files by all of them.
TrigramQuery requiredTrigrams(const std::vector<ContentTerm>& terms) {
  TrigramQuery required;
  for (const ContentTerm& term : terms) {
    required = bothOf(required, term.literal ? literalTrigrams(term.text) : regexTrigrams(term.text));
  }
  return required;
}

// Starts the content pass, whose arguments for any paths `argumentsFor`
// gives: over the files the content index names where it can narrow them now
// (each holding what `required` asks for), else over the whole folders.
void startContentPass(std::optional<BackgroundRun>& run, const ContentPassArguments& argumentsFor,
                      const TrigramQuery& required, const SearchScope& scope,
                      const SearchContext& context, std::stop_token stop) {
  std::vector<std::string> whole = argumentsFor(scope.folders);
  if (!context.indexedContent) {
    run.emplace(context.runChild, context.toolPath, std::move(whole), std::move(stop));
    return;
  }
  ChildRunner narrowed = [&context, argumentsFor, required, scope](
                             const std::string& tool, const std::vector<std::string>& arguments,
                             std::stop_token stop) {
    if (std::optional<ChildRun> found =
            context.indexedContent(scope, required, argumentsFor, stop)) {
      return std::move(*found);
    }
    return context.runChild(tool, arguments, stop);
  };
  run.emplace(std::move(narrowed), context.toolPath, std::move(whole), std::move(stop));
}

std::optional<SearchAnswer> stoppedSearch(std::string_view query, const SearchContext& context) {
  context.log(logLine(kSearchStopped, {quote(query)}));
  return std::nullopt;
}

}  // namespace

std::optional<SearchAnswer> Search(std::string_view query, std::string_view folder,
                                   const SearchContext& context, std::size_t keep,
                                   std::stop_token stop, const NameHitsFound& nameHitsFound) {
  context.log(logLine(kSearchCalled, {quote(query)}));
  Query parsed = parseQuery(query);
  if (parsed.empty()) return SearchAnswer{};

  context.log(logLine(kSearchCalledIn, {quote(query), quote(folder)}));
  SearchScope scope = searchedScope(folder, context);
  scope.folders = searchableFolders(std::move(scope.folders), context);
  if (scope.folders.empty()) {
    context.log(logLine(kSearchDone, {"0"}));
    return SearchAnswer{};
  }
  const std::vector<std::string>& folders = scope.folders;
  const std::vector<std::string> scopeArguments = scopeToolArguments(scope, currentWorkingFolder());
  ContentTool contentTool{context.toolPath, context.runChild, {}, context.log};
  appendRuleArguments(contentTool.listingArguments);
  contentTool.listingArguments.insert(contentTool.listingArguments.end(), scopeArguments.begin(),
                                      scopeArguments.end());
  if (auto problem = patternProblem(parsed.contentPatterns, contentTool)) {
    context.log(logLine(kPatternRefused, {*problem}));
    SearchAnswer refused;
    refused.problem = std::move(problem);
    return refused;
  }
  const std::vector<ContentTerm> terms = contentTermsOf(parsed);

  NameHitsSetup setup = setupFor(std::move(parsed), scope, context, keep);
  setup.rememberPaths = true;
  NameHits names(setup);
  // No content pass for folders alone, nor for a query of path words and filters.
  const std::vector<FileKind>& kinds = setup.query.kinds;
  const bool searchesContent =
      !terms.empty() && (kinds.empty() || std::count(kinds.begin(), kinds.end(), FileKind::Folder) <
                                              static_cast<std::ptrdiff_t>(kinds.size()));
  // The first term's walk, over any paths; a file it gives must hold every
  // term, which is what the content index may narrow the files by.
  const ContentPassArguments contentArgumentsFor = [&](const std::vector<std::string>& paths) {
    return firstTermArguments(terms.front(), kContentHitForm, paths, contentTool);
  };
  const auto startContents = [&](std::optional<BackgroundRun>& run) {
    if (searchesContent) {
      startContentPass(run, contentArgumentsFor, requiredTrigrams(terms), scope, context, stop);
    }
  };

  // The file-name pass: from the index where it can answer, else the tool's
  // listing. The content pass starts once the file-name pass has ended, and
  // runs while the tool's listing is ranked.
  std::optional<BackgroundRun> contentRun;
  std::optional<std::string> toolFailure;
  std::string whyNotIndexed;
  if (!names.wantsFiles() && !names.wantsFolders()) {
    // Only the text can tell (a pattern): no names to rank.
  } else if (context.indexedNames && context.indexedNames(scope, names, stop, whyNotIndexed)) {
    context.log(logLine(kNamesFromIndex, {std::to_string(names.count())}));
  } else {
    if (context.indexedNames) context.log(logLine(kNamesNotFromIndex, {whyNotIndexed}));
    const ChildRun listing =
        context.runChild(context.toolPath, fileNameArguments(folders, scopeArguments), stop);
    context.log(passSummary(kNamesListed, listing));
    if (listing.stopped()) return stoppedSearch(query, context);
    // Only the tool's complaints: the listing itself runs to megabytes.
    if (listing.failure) logDiagnostics(context, listing.err.view());
    toolFailure = wholePassFailure(listing, folders);
    if (stop.stop_requested()) return stoppedSearch(query, context);
    startContents(contentRun);
    offerListedNames(listing.out.view(), folders, names, stop);
  }
  if (stop.stop_requested()) return stoppedSearch(query, context);
  names.finish();
  if (!contentRun) startContents(contentRun);
  if (nameHitsFound && names.count() > 0) nameHitsFound(answerOf(names));

  ContentOnlyHits contentOnly;
  ChildRun contents;
  if (contentRun) {
    contents = contentRun->get();
    context.log(passSummary(kContentsRead, contents));
    if (contents.stopped()) return stoppedSearch(query, context);
    // Further terms: which of the first one's hits hold them too.
    std::optional<std::unordered_set<std::string>> holdingAll;
    if (terms.size() > 1) {
      holdingAll = holdingEvery(std::span(terms).subspan(1), hitPathsOf(contents.out.view()),
                                contentTool, stop);
      if (!holdingAll) return stoppedSearch(query, context);
    }
    contentOnly = rankContentOnlyHits(contents.out.view(), folders, names, setup, holdingAll);
  }
  // About how long a match is: the first term's length.
  SearchAnswer answer = answerOf(names, contentOnly, terms.empty() ? 0 : terms.front().text.size());
  // The snippets view the content pass's output.
  answer.records.holdOutput(contents.out);
  answer.toolFailure = toolFailure ? toolFailure : wholePassFailure(contents, folders);
  if (answer.toolFailure) context.log(logLine(kSearchToolFailed, {*answer.toolFailure}));
  logFirstRow(context, names, contentOnly);
  context.log(logLine(kSearchDone, {std::to_string(answer.count)}));
  return answer;
}

std::optional<SearchAnswer> SearchNames(std::string_view query, std::string_view folder,
                                        const SearchContext& context, std::size_t keep,
                                        std::stop_token stop) {
  Query parsed = parseQuery(query);
  if (parsed.empty()) return SearchAnswer{};
  if (!context.indexedNames) return std::nullopt;
  const SearchScope scope = searchedScope(folder, context);
  NameHits names(setupFor(std::move(parsed), scope, context, keep));
  if (!names.wantsFiles() && !names.wantsFolders()) return SearchAnswer{};
  std::string whyNot;
  if (!context.indexedNames(scope, names, stop, whyNot) || stop.stop_requested()) {
    return std::nullopt;
  }
  names.finish();
  return answerOf(names);
}

}  // namespace lintrove
