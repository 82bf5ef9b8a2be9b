#include "core/name_index.h"

#include <utility>

namespace lintrove {
namespace {

using std::chrono::milliseconds;

// Notices are gathered until none came for this long, so a burst of changes
// costs one round of work...
constexpr milliseconds kQuietSpell{10};
// ...but never held back longer than this.
constexpr milliseconds kLongestHold{100};

}  // namespace

NameIndex::NameIndex(std::unique_ptr<FolderWatcher> watcher, NameIndexOptions options)
    : watcher_(std::move(watcher)),
      returnFreedMemory_(std::move(options.returnFreedMemory)),
      keeper_(
          *watcher_,
          {options.toolPath, options.runChild, options.environment, options.log, options.watchLimit,
           [this](const std::string& path) {
             tellListener([&](NameIndexListener& listener) { listener.contentChanged(path); });
           },
           [this] {
             tellListener([](NameIndexListener& listener) { listener.everythingChanged(); });
           }},
          table_, tableLock_),
      thread_([this](std::stop_token stop) { run(stop); }) {}

NameIndex::~NameIndex() {
  {
    std::lock_guard lock(mutex_);
    workStop_.request_stop();
  }
  thread_.request_stop();
  watcher_->wake();
  thread_.join();
}

void NameIndex::follow(SearchScope scope) {
  {
    std::lock_guard lock(mutex_);
    if (scope == followed_) return;
    followed_ = scope;
    toFollow_ = std::move(scope);
    current_ = false;
    // A listing of folders no longer wanted ends at once.
    workStop_.request_stop();
    workStop_ = std::stop_source();
  }
  stateChanged_.notify_all();
  watcher_->wake();
}

void NameIndex::setListener(NameIndexListener* listener) {
  std::lock_guard lock(listenerMutex_);
  listener_ = listener;
}

template <typename Tell>
void NameIndex::tellListener(Tell tell) {
  std::lock_guard lock(listenerMutex_);
  if (listener_ != nullptr) tell(*listener_);
}

void NameIndex::windowShown() {
  {
    std::lock_guard lock(mutex_);
    checkUnwatched_ = true;
  }
  watcher_->wake();
}

NameIndexStats NameIndex::stats() {
  std::lock_guard lock(mutex_);
  return stats_;
}

template <typename Read>
std::optional<std::string> NameIndex::readWhenCurrent(const SearchScope& scope,
                                                      std::optional<milliseconds> patience,
                                                      Read read) {
  // Why the table does not serve, as the state stands under the lock.
  const auto whyNot = [&](std::uint64_t asked) -> std::optional<std::string> {
    if (scope != followed_) return "it follows other folders";
    if (!current_) return "it is listing the folders";
    if (syncsServed_ < asked) {
      return "it took in the latest changes no sooner than " +
             std::to_string(patience.value_or(milliseconds(0)).count()) + " ms";
    }
    return std::nullopt;
  };
  std::uint64_t asked = 0;
  {
    std::unique_lock lock(mutex_);
    if (auto why = whyNot(0)) return why;
    if (patience) {
      asked = ++syncsAsked_;
      watcher_->wake();
      stateChanged_.wait_for(lock, *patience, [&] {
        return syncsServed_ >= asked || !current_ || scope != followed_;
      });
    }
  }
  // The state is checked again under the table's lock, which keeps the table
  // as it was found current while it is read.
  std::shared_lock tableLock(tableLock_);
  {
    std::lock_guard lock(mutex_);
    if (auto why = whyNot(asked)) return why;
  }
  read(table_);
  return std::nullopt;
}

bool NameIndex::rankNames(const SearchScope& scope, NameHits& hits,
                          std::optional<milliseconds> patience, std::stop_token stop,
                          std::string& whyNot) {
  const auto offerer = [&](bool isFolder) {
    return [&hits, isFolder](const TableHit& hit) {
      hits.offer(
          hit.name, hit.foldedName, hit.depth, hit.folderKey, [&] { return hit.path(); },
          [&] { return hit.folderPath(); }, [&] { return hit.modified; }, isFolder);
    };
  };
  const std::optional<std::string> why =
      readWhenCurrent(scope, patience, [&](const NameTable& table) {
        if (hits.wantsFiles()) table.forEachMatch(hits.scanWord(), stop, offerer(false));
        if (hits.wantsFolders()) table.forEachFolderWithFiles(stop, offerer(true));
      });
  if (why) whyNot = *why;
  return !why;
}

bool NameIndex::findNames(const SearchScope& scope, std::string_view foldedWord,
                          milliseconds patience, std::string& out) {
  return !readWhenCurrent(scope, patience, [&](const NameTable& table) {
    table.forEachMatch(foldedWord, {}, [&](const TableHit& hit) {
      out.append(hit.path());
      out.push_back('\0');
    });
  });
}

bool NameIndex::readCurrent(const SearchScope& scope, milliseconds patience,
                            const std::function<void(const NameTable&)>& read) {
  return !readWhenCurrent(scope, patience, read);
}

bool NameIndex::listAll(const SearchScope& scope, milliseconds patience, std::string& out) {
  return !readWhenCurrent(scope, patience, [&](const NameTable& table) { table.appendAll(out); });
}

void NameIndex::publish(std::uint64_t served, bool current) {
  NameIndexStats stats;
  {
    std::shared_lock tableLock(tableLock_);
    stats.files = table_.fileCount();
    stats.folders = table_.folderCount();
    stats.memoryBytes = table_.memoryBytes();
  }
  stats.watchedFolders = keeper_.watchedFolders();
  stats.unwatchedFolders = keeper_.unwatchedFolders();
  bool becameCurrent;
  {
    std::lock_guard lock(mutex_);
    syncsServed_ = served;
    // A newer follow() has made the index stale already.
    becameCurrent = !current_ && current && !toFollow_;
    current_ = current && !toFollow_;
    stats_ = stats;
  }
  stateChanged_.notify_all();
  if (becameCurrent) tellListener([](NameIndexListener& listener) { listener.namesCurrent(); });
}

void NameIndex::run(std::stop_token stop) {
  std::uint64_t served = 0;
  std::optional<std::chrono::steady_clock::time_point> heldSince;
  while (!stop.stop_requested()) {
    std::optional<SearchScope> roots;
    std::uint64_t asked;
    bool checkUnwatched;
    std::stop_token workStop;
    {
      std::lock_guard lock(mutex_);
      roots = std::exchange(toFollow_, std::nullopt);
      asked = syncsAsked_;
      checkUnwatched = std::exchange(checkUnwatched_, false);
      workStop = workStop_.get_token();
    }
    if (roots) {
      keeper_.rebuild(roots->folders, scopeToolArguments(*roots, currentWorkingFolder()), workStop);
    }
    if (checkUnwatched) keeper_.checkUnwatched();
    // A search waits: everything noticed so far is taken in first, and what
    // no notice tells is looked at.
    const bool syncing = asked != served;
    if (syncing || checkUnwatched) keeper_.checkOutside();
    std::optional<milliseconds> timeout;
    if (syncing || roots) {
      timeout = milliseconds(0);
    } else if (keeper_.hasWork()) {
      timeout = kQuietSpell;
    }
    const std::vector<FolderChange> changes = watcher_->wait(timeout);
    keeper_.note(changes);
    if (stop.stop_requested()) return;

    const auto now = std::chrono::steady_clock::now();
    if (keeper_.hasWork() && !heldSince) heldSince = now;
    const bool due =
        syncing || roots || changes.empty() || (heldSince && now - *heldSince >= kLongestHold);
    bool listed = roots.has_value();
    if (keeper_.hasWork() && due) {
      // Searches meanwhile run the search tool's own pass.
      if (keeper_.workRelistsRoots()) {
        listed = true;
        publish(served, false);
      }
      do {
        keeper_.work(workStop);
      } while (syncing && keeper_.hasWork() && !workStop.stop_requested());
      heldSince.reset();
    }
    if (syncing) served = asked;
    if (syncing || roots || due) publish(served, keeper_.followsEveryRoot() && !keeper_.hasWork());
    if (listed && returnFreedMemory_) returnFreedMemory_();
  }
}

}  // namespace lintrove
