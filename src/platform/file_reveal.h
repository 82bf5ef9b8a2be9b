#pragma once
// Showing a file to the user in their file manager.
#include <optional>
#include <string>

namespace lintrove {

// Reveals `path` in the file manager, selected in its folder; when no file
// manager takes the request, opens the folder holding it with the desktop's
// default handler. Blocks the calling thread (never the main thread) until one
// of them has taken the request; returns why neither did, in words for the user.
std::optional<std::string> revealInFileManager(const std::string& path);

}  // namespace lintrove
