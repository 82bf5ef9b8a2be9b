#pragma once
// Where the user's own folders are: the one place that knows this per platform.
#include <string>
#include <vector>

namespace lintrove {

// The user's home folder: HOME, or "/home/" + USER when HOME is unset or empty,
// without trailing "/".
std::string homeFolder();

// The folders searched when the user chose none: Desktop, Documents, Downloads.
std::vector<std::string> defaultSearchFolders();

}  // namespace lintrove
