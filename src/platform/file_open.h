#pragma once
// Opening a file with the application the user chose for its type.
#include <optional>
#include <string>

namespace lintrove {

// Opens the local file at the absolute `path` with the desktop's default
// application for its type. Blocks the calling thread (never the main thread)
// until the application has been started; returns why it could not be, in
// words for the user.
std::optional<std::string> openWithDefaultApp(const std::string& path);

}  // namespace lintrove
