#pragma once
// The file search: a file-name pass and a content pass of the search tool,
// merged into one ranked list with no path twice: every name hit, best first
// (see rank_key.h), then the content hits whose names do not match.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/child_run.h"
#include "core/content_confirm.h"
#include "core/file_kind.h"
#include "core/log.h"
#include "core/name_hits.h"
#include "core/search_results.h"
#include "core/search_scope.h"
#include "core/trigram_query.h"
#include "core/use_times.h"

namespace lintrove {

struct SearchContext {
  std::string toolPath;  // the search tool, as the platform located it
  SearchScope scope;     // where a search looks; a folder given replaces its folders
  ChildRunner runChild;  // starts the tool's passes
  ContentTypes types;    // the system's content types, for type:
  // Where progress lines go; the debug log unless a test listens in.
  std::function<void(std::string_view)> log = [](std::string_view line) { lintrove::log(line); };
  // When the user last used files; none known when null.
  std::shared_ptr<const UseTimes> uses;
  // Serves the file-name pass from an index of the tool's listing: offers
  // `hits` every file of `scope` whose name may hold their query and returns
  // true; returns false, leaving `hits` alone and saying why in `whyNot`,
  // when it cannot answer for exactly this scope now, and the tool lists the
  // names instead. Unset: the tool always lists them.
  std::function<bool(const SearchScope& scope, NameHits& hits, std::stop_token stop,
                     std::string& whyNot)>
      indexedNames;
  // Serves a content pass over the files of `scope` from an index of their
  // text: every file with a record of the pass holds the trigrams `required`
  // asks for, and `argumentsFor` gives the pass's arguments for any paths.
  // Returns the run, or std::nullopt when it cannot narrow the files now, and
  // the tool reads the whole folders instead. Unset: the tool always does.
  std::function<std::optional<ChildRun>(
      const SearchScope& scope, const TrigramQuery& required,
      const ContentPassArguments& argumentsFor, std::stop_token stop)>
      indexedContent;
};

// Called once the file-name hits are known, before the content pass has
// ended: their count and the first of them.
using NameHitsFound = std::function<void(const SearchAnswer& nameHits)>;

// Searches by the syntax of core/query.h: the names (from the index, else the
// tool's listing) and, for the query's words and patterns, the files' text.
// Never throws: a tool that is missing or fails leaves that pass without hits,
// and says why in the answer's toolFailure; a pattern the tool refuses gives
// an answer that says so (SearchAnswer::problem).
// The answer holds the first `keep` records (SIZE_MAX: every one). Once
// `stop` is requested the running pass is ended and the answer dropped
// (std::nullopt). A folder that is not a directory is never searched.
// `nameHitsFound`, when set, hears of a non-empty set of name hits early.
std::optional<SearchAnswer> Search(std::string_view query, std::string_view folder,
                                   const SearchContext& context, std::size_t keep,
                                   std::stop_token stop = {},
                                   const NameHitsFound& nameHitsFound = {});

// The ranked file-name hits alone, from context.indexedNames, which starts no
// child process: std::nullopt when it cannot answer now, or once `stop` is
// requested.
std::optional<SearchAnswer> SearchNames(std::string_view query, std::string_view folder,
                                        const SearchContext& context, std::size_t keep,
                                        std::stop_token stop = {});

}  // namespace lintrove
