#pragma once
// A file's text as the search tool reads it when it comes upon the file in a
// walk of a folder: a file that starts with a UTF-16 byte-order mark is read
// as UTF-16, and the tool gives up on a file at its first NUL byte (it may
// stop earlier, a buffer before the NUL, so what is kept here is all the tool
// could search, never less).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace lintrove {

// What identifies one version of a file's content: any write, truncation or
// replacement changes the change time or the identity.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;

  bool operator==(const FileStamp&) const = default;
};

struct SearchedText {
  enum class Kind {
    Text,         // `text` is all the tool could search
    TooLarge,     // more than the limit before any NUL: not read to the end
    Undecodable,  // UTF-16 with an unpaired surrogate or an odd byte at the end
    Unreadable,   // could not be opened or read
    NotRegular,   // no longer a regular file: the tool's walk would pass it over
  };
  Kind kind = Kind::Unreadable;
  std::string text;
  // Whether a NUL ended the text (the tool treats the file as binary).
  bool binary = false;
  FileStamp stamp;
};

// The stamp of what is at `path` now, a link itself rather than its target.
std::optional<FileStamp> currentStamp(const std::string& path);

// Reads at most `limit` bytes of searchable text (UTF-16 counted after it is
// turned into UTF-8).
SearchedText readSearchedText(const std::string& path, std::size_t limit);

}  // namespace lintrove
