#pragma once
// Why a search cannot find what is there: what the panel says instead of
// "Not found". Some are known before a search runs (no tool, no
// folder to search); a failed pass of the tool is known only after it ran.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/child_run.h"

namespace lintrove {

enum class SearchObstacleKind {
  ToolMissing,      // the search tool cannot be run
  NothingToSearch,  // no folder chosen, and none of the default folders exists
  FolderGone,       // the chosen folder no longer exists
};

struct SearchObstacle {
  SearchObstacleKind kind;
  std::string subject;  // the tool's path, or the folder that is gone
  std::string reason;   // the system's word for it, where it gave one

  friend bool operator==(const SearchObstacle&, const SearchObstacle&) = default;
};

// Looks now at the tool and the folders a search of `chosenFolder` ("" for
// `defaultFolders`) covers. A tool that cannot be run is named first: without
// it no folder can be searched.
std::optional<SearchObstacle> searchObstacleOf(std::string_view toolPath,
                                               std::string_view chosenFolder,
                                               const std::vector<std::string>& defaultFolders);

// "tool-missing", "nothing-to-search" or "folder-gone".
std::string_view searchObstacleKindName(SearchObstacleKind kind);

// The page's form: null, or {"kind": KIND-NAME, "subject": ..., "reason": ...}.
nlohmann::json searchObstacleJson(const std::optional<SearchObstacle>& obstacle);

// Why a pass of the tool over `folders` failed as a whole, in the tool's words
// or the system's: it could not start, was ended by a signal, or refused to
// run (a pattern or an option it does not take). std::nullopt when it ran,
// including status 2 for files or folders it could not read, whose hits are
// still the answer. A stopped run is no failure.
std::optional<std::string> wholePassFailure(const ChildRun& run,
                                            const std::vector<std::string>& folders);

}  // namespace lintrove
