#pragma once
// Keeps the content index of the folders the name index follows: builds it
// once the name index is current (from the name index's own listing, so both
// cover the same files), or loads it from disk and checks every file against
// it; takes in what the name index's notices say changed; merges the files
// read again into a new index on disk when they have grown many. All of it on
// a thread of its own, whose reading, folding and writing run at background
// priority, stopping at once when the folders change or the keeper is
// destroyed. Searches ask it for candidates from any thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "core/content_index.h"
#include "core/name_index.h"

namespace lintrove {

struct ContentKeeperOptions {
  std::string folder;  // private to the user: the index and its scratch files go here
  ContentLimits limits;
  std::function<void(std::string_view)> log = [](std::string_view line) { lintrove::log(line); };
  // Lowers the calling thread's priority for good, for work that can wait;
  // called on threads made for it.
  std::function<void()> runInBackground = [] {};
  // Called after a build or a merge, once its buffers are freed: the
  // allocator may keep what they took, for a run spent mostly idle.
  std::function<void()> returnFreedMemory = [] {};
};

class ContentKeeper : private NameIndexListener {
 public:
  // `names` must outlive the keeper.
  ContentKeeper(NameIndex& names, ContentKeeperOptions options);
  ContentKeeper(const ContentKeeper&) = delete;
  ContentKeeper& operator=(const ContentKeeper&) = delete;
  ~ContentKeeper() override;

  // Indexes the files of `scope` from now on, in place of those before.
  void follow(SearchScope scope);

  // The files of `scope` that may hold a match of `query`, when the index
  // covers exactly this scope and has heard of every change noticed before
  // the call (waiting at most `patience` for the name index to take them in);
  // else why not.
  std::variant<ContentCandidates, std::string> candidates(const TrigramQuery& query,
                                                          const SearchScope& scope,
                                                          std::size_t most,
                                                          std::chrono::milliseconds patience);

  // Where a search links the files it reads in a walk.
  const std::string& folder() const { return options_.folder; }

 private:
  void contentChanged(const std::string& path) override;
  void everythingChanged() override;
  void namesCurrent() override;

  void run(std::stop_token stop);
  // Puts the index on disk in place if it is for the scope's folders.
  bool load(const SearchScope& scope);
  bool build(const SearchScope& scope, std::stop_token stop);
  bool takeInChanges(const SearchScope& scope, std::stop_token stop);
  void merge(const SearchScope& scope, std::stop_token stop);
  // Notes the name table's changes since the last look; under the table's lock.
  void takeTableChanges(const NameTable& table);
  void noteEverything();
  std::string indexPath() const;
  // Says in the log that `files` were left unindexed for their size.
  void logTooLarge(std::size_t files) const;

  NameIndex& names_;
  ContentKeeperOptions options_;
  ContentIndex index_;

  std::mutex mutex_;
  std::condition_variable_any wake_;
  SearchScope followed_;  // what the index is for
  std::optional<SearchScope> toFollow_;
  std::uint64_t namesCurrentTimes_ = 0;  // how often the name index became current
  bool changed_ = false;
  std::stop_source buildStop_;  // ends a build or merge once the folders change
  bool built_ = false;          // the index has a base for followed_
  NameTable::ChangeCursor cursor_;

  std::jthread thread_;  // last: it starts once everything above exists
};

}  // namespace lintrove
