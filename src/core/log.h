#pragma once
// The debug log: one line per event, appended to a fixed file. Every failure is
// silent; callers never learn whether a line was written.
#include <string_view>

namespace lintrove {

inline constexpr const char* kDebugLogPath = "/tmp/myapp_debug.log";

// Appends "HH:MM:SS message\n" to the debug log.
void log(std::string_view message);

// The same for any file; `log` is this with kDebugLogPath.
void appendLogLine(const char* path, std::string_view message);

}  // namespace lintrove
