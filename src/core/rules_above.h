#pragma once
// The files outside the followed folders whose rules the search tool applies
// inside them: the ignore files of every folder above a followed folder, the
// excludes of the git repository it lies in, and the user's git settings and
// global excludes. The tool reads them each time it starts, and no watch on
// the followed folders sees them change, so the name index looks at them
// before it answers.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lintrove {

// Where the tool finds the user's settings: what it reads from its
// environment. Empty for a variable that is unset.
struct ToolEnvironment {
  std::string home;             // HOME
  std::string xdgConfigHome;    // XDG_CONFIG_HOME
  std::string gitConfigGlobal;  // GIT_CONFIG_GLOBAL
  std::string gitConfigSystem;  // GIT_CONFIG_SYSTEM
  std::string ripgrepConfig;    // RIPGREP_CONFIG_PATH
};

// The entries in each folder above `root` (a clean absolute path, "/" first)
// that hold rules for it: ignore files, a repository's ".git" and its
// excludes.
std::vector<std::string> ruleFilesAbove(std::string_view root);

// The entries in `folder` that hold rules for it but never show in a listing
// of it: its repository's ".git" and excludes.
std::vector<std::string> repositoryRuleFiles(std::string_view folder);

// The user's own files the tool reads for every folder: git's settings (which
// may name the excludes file), the excludes files they name or the default
// one, and the tool's own settings. `readText` gives a file's text, nothing
// for a missing one.
std::vector<std::string> userRuleFiles(
    const ToolEnvironment& environment,
    const std::function<std::optional<std::string>(const std::string&)>& readText);

// The paths that git settings of `text` give for core.excludesFile, "~/"
// made the home; every one named, since which one wins is git's to say.
std::vector<std::string> excludesFilesNamed(std::string_view text, std::string_view home);

}  // namespace lintrove
