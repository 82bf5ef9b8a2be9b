#include "core/search_obstacle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/path_rules.h"

namespace lintrove {
namespace {

bool isDirectory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Whether a line of the tool's complaints is about one path under `folders`
// (or one of them): "PATH: what went wrong", led by "rg: " in later versions.
bool namesASearchedPath(std::string_view line, const std::vector<std::string>& folders) {
  if (line.starts_with("rg: ")) line.remove_prefix(4);
  return std::any_of(folders.begin(), folders.end(), [line](const std::string& folder) {
    const std::string_view root = withoutTrailingSlash(folder);
    if (!line.starts_with(root)) return false;
    const std::string_view rest = line.substr(root.size());
    return rest.starts_with(':') || rest.starts_with('/') || root == "/";
  });
}

// The tool's reason in few words: after "error: " on the line that says it
// (a refused pattern is shown first, with a caret under the fault), else its
// first line.
std::string toolReason(std::string_view complaints) {
  std::string_view reason = complaints.substr(0, complaints.find('\n'));
  for (std::string_view rest = complaints; !rest.empty();) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, end);
    if (line.starts_with("error: ")) {
      reason = line.substr(7);
      break;
    }
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  if (reason.starts_with("rg: ")) reason.remove_prefix(4);
  while (!reason.empty() && (reason.back() == ':' || reason.back() == ' ')) reason.remove_suffix(1);
  return std::string(reason);
}

}  // namespace

std::string_view searchObstacleKindName(SearchObstacleKind kind) {
  switch (kind) {
    case SearchObstacleKind::ToolMissing:
      return "tool-missing";
    case SearchObstacleKind::NothingToSearch:
      return "nothing-to-search";
    case SearchObstacleKind::FolderGone:
      return "folder-gone";
  }
  return "";
}

std::optional<SearchObstacle> searchObstacleOf(std::string_view toolPath,
                                               std::string_view chosenFolder,
                                               const std::vector<std::string>& defaultFolders) {
  const std::string tool(toolPath);
  if (tool.empty() || ::access(tool.c_str(), X_OK) != 0) {
    return SearchObstacle{SearchObstacleKind::ToolMissing, tool,
                          tool.empty() ? "not found" : std::strerror(errno)};
  }
  if (!chosenFolder.empty()) {
    const std::string folder(chosenFolder);
    if (isDirectory(folder)) return std::nullopt;
    return SearchObstacle{SearchObstacleKind::FolderGone, folder, {}};
  }
  if (std::none_of(defaultFolders.begin(), defaultFolders.end(), isDirectory)) {
    return SearchObstacle{SearchObstacleKind::NothingToSearch, {}, {}};
  }
  return std::nullopt;
}

nlohmann::json searchObstacleJson(const std::optional<SearchObstacle>& obstacle) {
  if (!obstacle) return nullptr;
  return {{"kind", searchObstacleKindName(obstacle->kind)},
          {"subject", obstacle->subject},
          {"reason", obstacle->reason}};
}

std::optional<std::string> wholePassFailure(const ChildRun& run,
                                            const std::vector<std::string>& folders) {
  if (!run.failure || run.stopped() || *run.failure == "exit status 1") return std::nullopt;
  if (*run.failure != "exit status 2") return *run.failure;
  const std::string_view complaints = run.err.view();
  const std::string_view first = complaints.substr(0, complaints.find('\n'));
  if (!first.empty() && namesASearchedPath(first, folders)) return std::nullopt;
  const std::string reason = toolReason(complaints);
  return reason.empty() ? *run.failure : reason;
}

}  // namespace lintrove
