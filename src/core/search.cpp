#include "core/search.h"

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <future>

#include "core/child_process.h"
#include "core/log_format.h"
#include "core/path_rules.h"
#include "core/reported_paths.h"
#include "core/unicode_text.h"

namespace lintrove {
namespace {

constexpr std::string_view kFallbackToolPath = "./binary/rg";

// The executable path made absolute against the start-up directory, the way a
// relative argv[0] would be resolved.
std::string absoluteExecutablePath(const SearchContext& context) {
  std::string_view path = context.executablePath;
  if (path.empty() || path.front() == '/' || context.startupDir.empty()) return std::string(path);
  if (path.size() > 2 && path.starts_with("./")) path.remove_prefix(2);
  return context.startupDir + "/" + std::string(path);
}

std::string locateSearchTool(const SearchContext& context) {
  const std::string executableDir = directoryOf(absoluteExecutablePath(context));
  const std::string toolPath = joinPath({executableDir, "binary", "rg"});
  context.log("exeDir=" + quote(executableDir) + " rgPath=" + quote(toolPath));
  struct stat status;
  if (::stat(toolPath.c_str(), &status) != 0) {
    context.log("rg not found at exeDir, fallback to " + quote(kFallbackToolPath));
    return std::string(kFallbackToolPath);
  }
  return toolPath;
}

std::vector<std::string> fileNameArguments(const std::vector<std::string>& folders) {
  std::vector<std::string> arguments = {"--files", "--glob", "!**/node_modules", "--"};
  arguments.insert(arguments.end(), folders.begin(), folders.end());
  return arguments;
}

// "--null" puts a NUL after the path instead of ":", so a path holding ":"
// stays whole.
std::vector<std::string> contentArguments(std::string_view query,
                                          const std::vector<std::string>& folders) {
  std::vector<std::string> arguments = {"--regexp",
                                        std::string(query),
                                        "--glob",
                                        "!**/node_modules",
                                        "--no-heading",
                                        "--line-number",
                                        "--max-count",
                                        "1",
                                        "--max-columns",
                                        "120",
                                        "-i",
                                        "--null",
                                        "--"};
  arguments.insert(arguments.end(), folders.begin(), folders.end());
  return arguments;
}

// Calls `visit` with every non-empty line of `output`. The output is not
// trimmed as a whole: a path may begin or end with white space.
template <typename Visit>
void forEachLine(std::string_view output, Visit visit) {
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    if (end > start) visit(output.substr(start, end - start));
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
  forEachLine(output, [&](std::string_view path) {
    toLowerInto(lastElementView(path), loweredName);
    if (loweredName.find(loweredQuery) != std::string::npos) hits.add(path, {});
  });
  hits.finish();
}

// Each line is the path, NUL, the line number, ":" and the line's text.
void collectContentHits(std::string_view output, ReportedPaths& reported, SearchResults& results) {
  LaggedHits hits(reported, results);
  forEachLine(output, [&](std::string_view line) {
    const std::size_t pathEnd = line.find('\0');
    if (pathEnd == std::string_view::npos) return;
    const std::size_t numberEnd = line.find(':', pathEnd + 1);
    if (numberEnd == std::string_view::npos) return;
    hits.add(line.substr(0, pathEnd), trimSpace(line.substr(numberEnd + 1)));
  });
  hits.finish();
}

std::string passSummary(std::string_view pass, const ChildRun& run) {
  return std::string(pass) + " err=" + errorText(run.failure) +
         " outLen=" + std::to_string(run.out.size());
}

}  // namespace

SearchAnswer Search(std::string_view query, std::string_view folder, const SearchContext& context) {
  context.log("Search called: " + quote(query));
  if (trimSpace(query).empty()) return SearchResults{};

  const std::string tool = locateSearchTool(context);
  context.log("Search called: " + quote(query) + ", folder=" + quote(folder));
  const std::vector<std::string> folders =
      folder.empty() ? context.defaultFolders : std::vector<std::string>{std::string(folder)};
  std::string loweredQuery;
  toLowerInto(query, loweredQuery);

  SearchResults results;

  ChildRun names = runChild(tool, fileNameArguments(folders));
  context.log(passSummary("pass1", names));
  if (names.failure) {
    std::string output = "pass1 output: ";
    output.append(names.out.view()).append(names.err.view());
    context.log(output);
  }
  // The content pass starts once the file-name pass has ended, and runs while
  // the file names are filtered here. Should no thread be available it runs
  // at get() instead, still after the file-name pass.
  std::future<ChildRun> contentRun = std::async(std::launch::async | std::launch::deferred, [&] {
    return runChild(tool, contentArguments(query, folders));
  });

  // Every name hit is one line of the listing; reserving for all of them keeps
  // the list from being moved while it grows, and untouched room costs nothing.
  std::size_t listed = 0;
  forEachLine(names.out.view(), [&listed](std::string_view) { ++listed; });
  results.reserve(listed + 64);
  ReportedPaths reported(results, listed + 64);
  collectNameHits(names.out.view(), loweredQuery, reported, results);

  ChildRun contents = contentRun.get();
  context.log(passSummary("pass2", contents));
  collectContentHits(contents.out.view(), reported, results);
  // The records view both outputs.
  results.holdOutput(std::move(names.out));
  results.holdOutput(std::move(contents.out));

  context.log("Search done: " + std::to_string(results.size()) + " results");
  if (results.empty()) return std::nullopt;
  return results;
}

}  // namespace lintrove
