#pragma once
// Small files that this program keeps for the user: read with care, since
// another program may have put anything at the name, and replaced whole, so
// that a reader never meets a half-written file.
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lintrove {

enum class FileTrust {
  AnyOwner,     // any regular file
  OwnFileOnly,  // only a file this user owns and only this user could have written
};

struct OwnFile {
  bool missing = false;                // nothing at all at the path
  std::optional<std::string> content;  // set when the file was read
};

// The whole content of a regular file of at most `maxBytes`: a link, a FIFO
// or a device at the name is never read, nor is a larger file (logged with
// `what`, the file's part in words).
OwnFile readOwnFile(const std::string& path, std::size_t maxBytes, FileTrust trust,
                    std::string_view what);

// Replaces the file's whole content with `content`. The new content goes to a
// fresh file beside the old one, which is then renamed over it, so a link
// planted at `path` is replaced, never written through. A missing folder is
// made (mode 0700); a new file gets `newFileMode` (less the umask), an
// existing one keeps its mode. Returns the error text on failure.
std::optional<std::string> replaceOwnFile(const std::string& path, std::string_view content,
                                          mode_t newFileMode);

}  // namespace lintrove
