#include "core/content_pass.h"

#include <algorithm>
#include <set>

#include "core/log_format.h"
#include "core/log_lines.h"

namespace lintrove {
namespace {

// Command lines stay well below the system's limit on arguments (2 MiB and
// more on Linux, 256 KiB on some systems), environment included.
constexpr std::size_t kArgumentBytesPerRun = 128 * 1024;

std::vector<std::string> termArguments(const ContentTerm& term) {
  std::vector<std::string> arguments = {"--ignore-case"};
  if (term.literal) arguments.push_back("--fixed-strings");
  arguments.insert(arguments.end(), {"--regexp", term.text});
  return arguments;
}

// The files of `folders`, one level deep, that hold the term.
std::vector<std::string> checkArguments(const ContentTerm& term, const ContentTool& tool) {
  std::vector<std::string> arguments = termArguments(term);
  arguments.insert(arguments.end(), {"--files-with-matches", "--null", "--max-depth", "1"});
  arguments.insert(arguments.end(), tool.listingArguments.begin(), tool.listingArguments.end());
  arguments.push_back("--");
  return arguments;
}

// Keeps the candidates that hold `term`, asking the tool about their folders
// a command line's worth at a time. False when stopped.
bool keepHolding(const ContentTerm& term, std::unordered_set<std::string>& candidates,
                 const ContentTool& tool, std::stop_token stop) {
  std::set<std::string> folders;
  // Each folder as the path shows it, so that the tool prints the paths alike.
  for (const std::string_view path : candidates) {
    const std::size_t slash = path.rfind('/');
    folders.emplace(
        slash == std::string_view::npos ? "." : path.substr(0, std::max<std::size_t>(slash, 1)));
  }
  std::unordered_set<std::string> holding;
  const std::vector<std::string> lead = checkArguments(term, tool);
  for (auto next = folders.begin(); next != folders.end();) {
    std::vector<std::string> arguments = lead;
    std::size_t bytes = 0;
    for (; next != folders.end() && (bytes == 0 || bytes + next->size() < kArgumentBytesPerRun);
         ++next) {
      bytes += next->size() + 1;
      arguments.push_back(*next);
    }
    const ChildRun run = tool.runChild(tool.toolPath, arguments, stop);
    if (run.stopped()) return false;
    tool.log(logLine(kContentsChecked, {errorText(run.failure), std::to_string(run.out.size())}));
    const std::string_view out = run.out.view();
    for (std::size_t start = 0; start < out.size();) {
      std::size_t end = out.find('\0', start);
      if (end == std::string_view::npos) end = out.size();
      const std::string path(out.substr(start, end - start));
      if (candidates.contains(path)) holding.insert(path);
      start = end + 1;
    }
  }
  candidates = std::move(holding);
  return true;
}

}  // namespace

std::vector<ContentTerm> contentTermsOf(const Query& query) {
  std::vector<ContentTerm> terms;
  for (std::string& word : query.contentWords()) terms.push_back({std::move(word), true});
  for (const std::string& pattern : query.contentPatterns) terms.push_back({pattern, false});
  return terms;
}

std::vector<std::string> firstTermArguments(const ContentTerm& term,
                                            const std::vector<std::string>& outputArguments,
                                            const std::vector<std::string>& folders,
                                            const ContentTool& tool) {
  std::vector<std::string> arguments = termArguments(term);
  arguments.insert(arguments.end(), outputArguments.begin(), outputArguments.end());
  arguments.insert(arguments.end(), tool.listingArguments.begin(), tool.listingArguments.end());
  arguments.push_back("--");
  arguments.insert(arguments.end(), folders.begin(), folders.end());
  return arguments;
}

std::unordered_set<std::string> hitPathsOf(std::string_view output) {
  std::unordered_set<std::string> paths;
  for (std::size_t at = 0; at < output.size();) {
    const std::size_t pathEnd = output.find('\0', at);
    if (pathEnd == std::string_view::npos) break;
    if (pathEnd > at) paths.emplace(output.substr(at, pathEnd - at));
    const std::size_t lineEnd = output.find('\n', pathEnd);
    at = lineEnd == std::string_view::npos ? output.size() : lineEnd + 1;
  }
  return paths;
}

std::optional<std::unordered_set<std::string>> holdingEvery(
    std::span<const ContentTerm> terms, std::unordered_set<std::string> candidates,
    const ContentTool& tool, std::stop_token stop) {
  for (const ContentTerm& term : terms) {
    if (candidates.empty()) break;
    if (!keepHolding(term, candidates, tool, stop)) return std::nullopt;
  }
  return candidates;
}

std::optional<std::string> patternProblem(const std::vector<std::string>& patterns,
                                          const ContentTool& tool) {
  for (const std::string& pattern : patterns) {
    // An empty file: the tool only compiles the pattern.
    const ChildRun run =
        tool.runChild(tool.toolPath, {"--ignore-case", "--regexp", pattern, "--", "/dev/null"}, {});
    // Status 2 is an error; 1 says that nothing matched, as nothing can.
    if (run.failure != "exit status 2") continue;
    // The tool shows the pattern with a caret under the fault, then says what
    // is wrong on a line of its own.
    std::string_view why = "the search tool refuses it";
    const std::string_view err = run.err.view();
    if (const std::size_t at = err.rfind("error: "); at != std::string_view::npos) {
      why = err.substr(at + 7);
      why = why.substr(0, why.find('\n'));
    }
    return "\u201c" + pattern + "\u201d is not a valid regular expression: " + std::string(why);
  }
  return std::nullopt;
}

}  // namespace lintrove
