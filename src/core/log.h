#pragma once
// The debug log: one line per event, appended to a file of the user's own.
// Every failure is silent; callers never learn whether a line was written.
#include <cstddef>
#include <string>
#include <string_view>

namespace lintrove {

// Past this size the log is moved to "<name>.1" (replacing an older one) and
// begun anew, so it never takes more than about twice this room.
inline constexpr std::size_t kLogRotateBytes = 1024 * 1024;

// Where log() writes; until it is set, log() writes nothing. The platform
// knows the user's folders, so the program hands the path in once at start.
void setDebugLogFile(std::string path);

// Appends "HH:MM:SS message\n" to the debug log.
void log(std::string_view message);

// The same for any file; log() is this with the file set above. A missing
// folder is made (mode 0700), a new file gets mode 0600; a line is written
// only to a regular file, so a FIFO or device at the name is left alone.
void appendLogLine(const std::string& path, std::string_view message);

}  // namespace lintrove
