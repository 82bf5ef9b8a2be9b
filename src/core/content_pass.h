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

struct ContentPass {
  // The first term's hits: each is the path, a NUL, the line number, ":", the
  // first matching line (cut at 120 columns) and a line feed.
  ChildRun first;
  // With more than one term: the paths among those hits that hold every term.
  std::optional<std::unordered_set<std::string>> holdingAll;
};

// Runs the pass over `folders`; `terms` must not be empty. A stopped run
// leaves `first` stopped.
ContentPass runContentPass(const std::vector<ContentTerm>& terms,
                           const std::vector<std::string>& folders, const ContentTool& tool,
                           std::stop_token stop);

// Why the tool refuses one of the patterns, in words for the user, or none.
std::optional<std::string> patternProblem(const std::vector<std::string>& patterns,
                                          const ContentTool& tool);

// Calls `visit(path, lineText)` for each hit of a first pass's output, in
// order. The path runs up to its NUL, line feeds included; the text up to the
// next line feed, which a line's text cannot hold.
void forEachContentHit(
    std::string_view output,
    const std::function<void(std::string_view path, std::string_view text)>& visit);

}  // namespace lintrove
