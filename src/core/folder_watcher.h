#pragma once
// Word of changes to the entries of watched folders, from the system's own
// file-change notices. The name index needs it; each platform implements it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lintrove {

// One folder on disk: watching the same folder again gives the same id.
using WatchId = std::uint64_t;
// A change of a folder not watched itself (one that cannot be read), seen in
// the watched folder above it without saying which folder it was.
inline constexpr WatchId kUnknownFolder = 0;

struct FolderChange {
  enum class Kind {
    Entry,     // an entry was created, deleted or moved in or out
    Written,   // a file was written and closed
    Modified,  // a file was written to, and may be written to again before it is closed
    // An entry's permissions, owner or times changed; with no name, the
    // folder's own; for kUnknownFolder, those of a folder that is not watched.
    Attributes,
    FolderGone,  // the watched folder itself was deleted or moved
    Overflow,    // the system dropped notices: anything may have changed
  };
  Kind kind;
  WatchId folder = 0;
  std::string name;  // the entry's name, for Entry, Written and Attributes
  bool entryIsFolder = false;
};

struct WatchOutcome {
  enum class Status { Watching, LimitReached, Failed };
  Status status;
  WatchId id = 0;
  // Set when the folder is watched by other means than the mechanism's own,
  // for the log: why, and how.
  std::string_view note = {};
};

class FolderWatcher {
 public:
  virtual ~FolderWatcher() = default;

  // "fanotify" or "inotify", for the log.
  virtual std::string_view mechanism() const = 0;
  // How many folders the system lets one user watch, over all its programs.
  virtual std::size_t systemLimit() const = 0;

  // Starts watching the folder's entries. A link at `path` is followed only
  // when `followLink` is set.
  virtual WatchOutcome watch(const std::string& path, bool followLink) = 0;
  virtual void unwatch(WatchId folder) = 0;
  virtual void unwatchAll() = 0;

  // Waits until changes arrive, wake() is called or `timeout` passes (none:
  // no limit), then returns every change that has arrived, maybe none.
  virtual std::vector<FolderChange> wait(std::optional<std::chrono::milliseconds> timeout) = 0;
  // Ends a wait on another thread at once; safe from any thread.
  virtual void wake() = 0;
};

}  // namespace lintrove
