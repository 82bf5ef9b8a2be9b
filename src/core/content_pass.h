#pragma once
// The content pass: the files whose text holds every word of a query, and
// matches each of its patterns, as the search tool reads them.
//
// The tool walks the folders once, for the first term, and gives each file's
// first matching line. Each further term is then looked for one level deep in
// the folders that hold those files only, so that the files are read by the
// very rules of the walk (a binary file ends at its first NUL byte, the ignore
// rules of the folders above apply); a file named on the command line would
// instead be read whole. The files of those folders that are not hits of the
// first term are read again for nothing, which is cheap next to a second walk.
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/child_run.h"
#include "core/query.h"

namespace lintrove {

// One thing the text must hold: a word, literally and without regard to case,
// or a regular expression of the tool's own syntax.
struct ContentTerm {
  std::string text;
  bool literal = true;

  friend bool operator==(const ContentTerm&, const ContentTerm&) = default;
};

// The query's words that are no path words, in order, then its patterns.
std::vector<ContentTerm> contentTermsOf(const Query& query);

// Where the tool is and how it runs; `listingArguments` are the options that
// make it list the files of the search's scope (ignore rules, hidden files,
// excluded folders), the same for every run.
struct ContentTool {
  std::string toolPath;
  ChildRunner runChild;
  std::vector<std::string> listingArguments;
  std::function<void(std::string_view)> log;
};

// The arguments of the walk for the first term, which gives each hit's first
// matching line in the form `outputArguments` ask for: its path, a NUL, the
// line's numbers and text, and a line feed.
std::vector<std::string> firstTermArguments(const ContentTerm& term,
                                            const std::vector<std::string>& outputArguments,
                                            const std::vector<std::string>& folders,
                                            const ContentTool& tool);

// The paths of a first walk's hits.
std::unordered_set<std::string> hitPathsOf(std::string_view output);

// The candidates (hits of the first term) that hold every one of `terms` too;
// std::nullopt once `stop` is requested.
std::optional<std::unordered_set<std::string>> holdingEvery(
    std::span<const ContentTerm> terms, std::unordered_set<std::string> candidates,
    const ContentTool& tool, std::stop_token stop);

// Why the tool refuses one of the patterns, in words for the user, or none.
std::optional<std::string> patternProblem(const std::vector<std::string>& patterns,
                                          const ContentTool& tool);

}  // namespace lintrove
