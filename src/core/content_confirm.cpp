#include "core/content_confirm.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace lintrove {
namespace {

// Paths named per run of the tool, which keeps its command line well below
// the system's limit.
constexpr std::size_t kMostNamedBytes = 512 * 1024;

constexpr std::string_view kNoMatch = "exit status 1";

// The links for one walk, removed with their folder when it ends.
class LinkFolder {
 public:
  LinkFolder(const std::string& parent, const std::vector<std::string>& targets) {
    std::string pattern = parent + "/walk.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    for (std::size_t i = 0; i < targets.size(); ++i) {
      // Only a regular file is linked: a folder or FIFO that took a file's
      // place since would be walked or read forever through its link.
      struct stat info {};
      if (::lstat(targets[i].c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      std::string link = path_ + "/" + std::to_string(i);
      if (::symlink(targets[i].c_str(), link.c_str()) == 0) links_.push_back(std::move(link));
    }
  }
  LinkFolder(const LinkFolder&) = delete;
  LinkFolder& operator=(const LinkFolder&) = delete;
  ~LinkFolder() {
    for (const std::string& link : links_) ::unlink(link.c_str());
    if (!path_.empty()) ::rmdir(path_.c_str());
  }

  bool made() const { return !path_.empty(); }
  bool empty() const { return links_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::vector<std::string> links_;
};

// Appends the walk's records with each link's path turned back into its
// target's. A record is the path, a NUL, and the rest of its line.
void appendUnlinked(std::string_view output, const std::string& folder,
                    const std::vector<std::string>& targets, std::string& out) {
  const std::string prefix = folder + "/";
  std::size_t at = 0;
  while (at < output.size()) {
    std::size_t lineEnd = output.find('\n', output.find('\0', at));
    lineEnd = lineEnd == std::string_view::npos ? output.size() : lineEnd + 1;
    std::string_view record = output.substr(at, lineEnd - at);
    at = lineEnd;
    const std::size_t nul = record.find('\0');
    if (record.starts_with(prefix) && nul != std::string_view::npos) {
      const std::string_view number = record.substr(prefix.size(), nul - prefix.size());
      std::size_t index = 0;
      bool digits = !number.empty();
      for (const char c : number) {
        digits = digits && c >= '0' && c <= '9';
        index = index * 10 + static_cast<std::size_t>(c - '0');
      }
      if (digits && index < targets.size()) {
        out += targets[index];
        out += record.substr(nul);
        continue;
      }
    }
    out += record;
  }
}

std::vector<std::vector<std::string>> chunked(const std::vector<std::string>& paths) {
  std::vector<std::vector<std::string>> chunks;
  std::size_t bytes = kMostNamedBytes;
  for (const std::string& path : paths) {
    if (bytes + path.size() + 1 > kMostNamedBytes) {
      chunks.emplace_back();
      bytes = 0;
    }
    chunks.back().push_back(path);
    bytes += path.size() + 1;
  }
  return chunks;
}

// The failure of the runs together: an error wins, then a match anywhere.
void combineFailure(ChildRun& combined, const ChildRun& run, bool first) {
  if (first) {
    combined.failure = run.failure;
    return;
  }
  const bool combinedFailed = combined.failure && *combined.failure != kNoMatch;
  if (combinedFailed) return;
  if (run.failure && *run.failure != kNoMatch) {
    combined.failure = run.failure;
  } else if (!run.failure) {
    combined.failure.reset();
  }
}

}  // namespace

ChildRun runOnCandidates(const ContentCandidates& candidates, const std::string& tool,
                         const ContentPassArguments& argumentsFor, const ChildRunner& runChild,
                         const std::string& linkFolder, std::stop_token stop) {
  auto out = std::make_shared<std::string>();
  std::string err;
  ChildRun combined;
  bool first = true;
  const auto take = [&](const ChildRun& run) {
    combineFailure(combined, run, first);
    first = false;
    err += run.err.view();
  };

  // The tool leaves out the path when it searches a single file, and may map
  // a few files into memory, where it tells binary files by other rules; the
  // pass over folders always prints the path and reads through a buffer.
  // The pass's own arguments keep their order; these flags go last among the
  // options, right before the "--" that the paths follow.
  const auto withPaths = [&](const std::vector<std::string>& paths,
                             std::vector<std::string> flags) {
    std::vector<std::string> arguments = argumentsFor(paths);
    flags.push_back("--with-filename");
    flags.push_back("--no-mmap");
    const auto optionsEnd = arguments.end() - static_cast<std::ptrdiff_t>(paths.size() + 1);
    arguments.insert(optionsEnd, flags.begin(), flags.end());
    return arguments;
  };
  for (const std::vector<std::string>& chunk : chunked(candidates.named)) {
    ChildRun run = runChild(tool, withPaths(chunk, {}), stop);
    if (run.stopped()) return run;
    *out += run.out.view();
    take(run);
  }
  if (!candidates.walked.empty()) {
    const LinkFolder links(linkFolder, candidates.walked);
    if (!links.made()) {
      ChildRun failed;
      failed.failure = "cannot make a folder in " + linkFolder + " for the files to walk";
      return failed;
    }
    if (!links.empty()) {
      ChildRun run = runChild(tool, withPaths({links.path()}, {"--follow", "--no-ignore"}), stop);
      if (run.stopped()) return run;
      appendUnlinked(run.out.view(), links.path(), candidates.walked, *out);
      take(run);
    }
  }
  // With no file to read the tool still looks at the pattern, and refuses
  // it as the pass over the folders would.
  if (first) {
    ChildRun run = runChild(tool, withPaths({"/dev/null"}, {}), stop);
    if (run.stopped()) return run;
    take(run);
  }
  auto errKept = std::make_shared<std::string>(std::move(err));
  combined.out = CapturedOutput(*out, out);
  combined.err = CapturedOutput(*errKept, errKept);
  return combined;
}

}  // namespace lintrove
