#pragma once
// Reading folders on disk for the name index: which folders a folder holds,
// and when a folder or file last changed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lintrove {

// The names of the folders directly in `path`; links are not followed, so a
// link to a folder is not one. std::nullopt when `path` cannot be read.
std::optional<std::vector<std::string>> subfoldersOf(const std::string& path);

// When the entry at `path` (a link followed) last changed (its inode change time, in
// nanoseconds since the epoch: a folder's moves with every entry added,
// removed or renamed in it). std::nullopt when there is nothing at `path`.
std::optional<std::int64_t> changeTimeOf(const std::string& path);

// What tells an entry on disk apart from another, and when it last changed.
struct EntryStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool isFolder = false;
  std::int64_t changed = 0;  // its inode change time, as changeTimeOf gives it
  std::int64_t size = 0;

  friend bool operator==(const EntryStamp&, const EntryStamp&) = default;
};

// The stamp of the entry at `path` (a link followed); std::nullopt when there
// is nothing at `path`.
std::optional<EntryStamp> stampOf(const std::string& path);

// When the file at `path` (a link followed) was last modified, in seconds since
// the epoch; std::nullopt when there is nothing at `path`.
std::optional<std::int64_t> modifiedTimeOf(const std::string& path);

// The same for each of `names` in `folder`, 0 where unknown: one folder opened
// for many files.
std::vector<std::int64_t> modifiedTimesIn(const std::string& folder,
                                          const std::vector<std::string_view>& names);

// Whether `path` is a folder, following a link.
bool isFolder(const std::string& path);

// What this user may do in the folder at `path` (a link followed), as bits:
// read its entries, enter it. 0 when there is nothing at `path`.
inline constexpr std::uint8_t kMayRead = 1;
inline constexpr std::uint8_t kMayEnter = 2;
std::uint8_t folderAccessOf(const std::string& path);

}  // namespace lintrove
