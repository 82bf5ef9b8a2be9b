#pragma once
// Where the user's own folders are: the one place that knows this per platform.
#include <string>
#include <vector>

#include "core/rules_above.h"

namespace lintrove {

// The user's home folder: HOME, or the password database's home when HOME is
// unset, without trailing "/"; the default search folders all lie below it.
std::string homeFolder();

// The folders searched when the user chose none: the user's folders for desktop
// files, documents and downloads (XDG user directories), each by default the
// English name below the home.
std::vector<std::string> defaultSearchFolders();

// Where the search tool, run with this process's environment, finds the
// user's settings.
ToolEnvironment searchToolEnvironment();

}  // namespace lintrove
