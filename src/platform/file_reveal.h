#pragma once
// Showing a file to the user in their file manager.
#include <string>

namespace lintrove {

// Reveals `path` in the file manager, selected in its folder; when no file
// manager takes the request, opens the folder holding it with the desktop's
// default handler. Returns at once from any thread; every failure is dropped.
void revealInFileManager(const std::string& path);

}  // namespace lintrove
