#pragma once
// The name index: the files under the followed folders exactly as the search
// tool lists them, kept fresh on a thread of its own from the system's
// notices of change, and scanned in place of the search's file-name pass.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/folder_watcher.h"
#include "core/index_keeper.h"
#include "core/log.h"
#include "core/name_hits.h"
#include "core/name_table.h"
#include "core/search_scope.h"

namespace lintrove {

struct NameIndexOptions {
  std::string toolPath;         // the search tool, which lists the folders
  ChildRunner runChild;         // starts the tool's listings
  ToolEnvironment environment;  // where the tool finds the user's settings
  std::function<void(std::string_view)> log = [](std::string_view line) { lintrove::log(line); };
  // The system's watch limit as the index takes it; 0 asks the system.
  std::size_t watchLimit = 0;
  // Called on the index's thread after a listing, once its buffers are freed:
  // the allocator may keep what they took, for a run spent mostly idle.
  std::function<void()> returnFreedMemory;
};

// Hears, on the name index's thread, what the content index must know.
class NameIndexListener {
 public:
  virtual ~NameIndexListener() = default;
  // The content at `path` may have changed: a file written, or an entry
  // created, removed or moved (a folder with everything below it).
  virtual void contentChanged(const std::string& path) = 0;
  // Notices were lost: anything below the followed folders may have changed.
  virtual void everythingChanged() = 0;
  // The index has become current for the folders it follows.
  virtual void namesCurrent() = 0;
};

struct NameIndexStats {
  std::size_t files = 0;
  std::size_t folders = 0;
  std::size_t memoryBytes = 0;
  std::size_t watchedFolders = 0;
  std::size_t unwatchedFolders = 0;
};

class NameIndex {
 public:
  NameIndex(std::unique_ptr<FolderWatcher> watcher, NameIndexOptions options);
  NameIndex(const NameIndex&) = delete;
  NameIndex& operator=(const NameIndex&) = delete;
  ~NameIndex();

  // Lists the scope's folders in the background and follows them from then
  // on, in place of the scope followed before.
  void follow(SearchScope scope);

  // Offers `hits` every file (and folder, for type:folder) of `scope` whose
  // folded name holds the hits' scan word and returns true, when the index
  // follows exactly this scope, is built, and, with `patience`, has taken in
  // every change the system noticed before this call, which it waits at most
  // that long for; without, the index answers as it stands. Otherwise returns
  // false with why in `whyNot`, and leaves `hits` as they were. The scan ends
  // early once `stop` is requested.
  bool rankNames(const SearchScope& scope, NameHits& hits,
                 std::optional<std::chrono::milliseconds> patience, std::stop_token stop,
                 std::string& whyNot);
  // Appends, a NUL after each, the paths of the files whose folded name holds
  // `foldedWord`, in the table's order, as rankNames would offer them with
  // `patience`.
  bool findNames(const SearchScope& scope, std::string_view foldedWord,
                 std::chrono::milliseconds patience, std::string& out);
  // The same for every file.
  bool listAll(const SearchScope& scope, std::chrono::milliseconds patience, std::string& out);

  // Runs `read` with the table as findNames() would scan it, under the same
  // conditions, and returns whether it ran.
  bool readCurrent(const SearchScope& scope, std::chrono::milliseconds patience,
                   const std::function<void(const NameTable&)>& read);

  // The listener hears from now on (none: null); once this returns, the one
  // before hears nothing more.
  void setListener(NameIndexListener* listener);

  // The window was shown: folders left unwatched are checked for changes.
  void windowShown();

  NameIndexStats stats();

 private:
  // Reads the table when it is current for `scope`; otherwise says why not.
  template <typename Read>
  std::optional<std::string> readWhenCurrent(const SearchScope& scope,
                                             std::optional<std::chrono::milliseconds> patience,
                                             Read read);
  void run(std::stop_token stop);
  void publish(std::uint64_t served, bool current);
  template <typename Tell>
  void tellListener(Tell tell);

  std::mutex listenerMutex_;
  NameIndexListener* listener_ = nullptr;

  std::unique_ptr<FolderWatcher> watcher_;
  std::function<void()> returnFreedMemory_;
  NameTable table_;
  std::shared_mutex tableLock_;
  IndexKeeper keeper_;

  std::mutex mutex_;
  std::condition_variable stateChanged_;
  SearchScope followed_;
  std::optional<SearchScope> toFollow_;
  bool current_ = false;
  std::uint64_t syncsAsked_ = 0;
  std::uint64_t syncsServed_ = 0;
  bool checkUnwatched_ = false;
  // Stops the keeper's listing and work: requested by a newer follow() and
  // at the end, replaced by each follow().
  std::stop_source workStop_;
  NameIndexStats stats_;

  std::jthread thread_;  // last: it starts once everything above exists
};

}  // namespace lintrove
