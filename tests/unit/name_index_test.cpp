#include "core/name_index.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/child_process.h"
#include "platform/folder_watch.h"
#include "scratch_dir.h"

namespace lintrove {
namespace {

using namespace std::chrono_literals;
using testing::ScratchDir;

NameIndexOptions quietOptions() {
  NameIndexOptions options;
  options.toolPath = LINTROVE_RG_PATH;
  options.runChild = runChild;
  options.log = [](std::string_view) {};
  return options;
}

SearchScope scopeOfFolders(std::vector<std::string> folders) {
  SearchScope scope;
  scope.folders = std::move(folders);
  return scope;
}

// Answers the way a search asks: at once, or not at all.
bool findWithin(NameIndex& index, const SearchScope& folders, std::string_view query,
                std::chrono::milliseconds within, std::string& out) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (!index.findNames(folders, query, 100ms, out)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST(NameIndex, IsCurrentOnceBuiltAndAnswersForItsFoldersOnly) {
  ScratchDir scratch;
  scratch.write("docs/Plan.md", "x");
  scratch.write("docs/notes/plan-b.txt", "x");
  std::string whyNotFanotify;
  NameIndex index(makeFolderWatcher(WatchMechanism::Best, whyNotFanotify), quietOptions());
  // The index's thread is waiting for notices by now, and the tree is too old
  // to be listed twice: following must not depend on a notice arriving.
  std::this_thread::sleep_for(1100ms);
  const SearchScope folders = scopeOfFolders({scratch / "docs"});
  index.follow(folders);

  std::string found;
  ASSERT_TRUE(findWithin(index, folders, "plan", 5s, found));
  EXPECT_EQ(found.size(),
            (scratch / "docs/Plan.md").size() + (scratch / "docs/notes/plan-b.txt").size() + 2);

  std::string other;
  EXPECT_FALSE(index.findNames(scopeOfFolders({scratch / "elsewhere"}), "plan", 100ms, other));
  EXPECT_TRUE(other.empty());
}

// A file made just before a search is in its answer: the search waits until
// every notice given before it was asked has been taken in.
TEST(NameIndex, AnswersWithWhatChangedJustBefore) {
  ScratchDir scratch;
  scratch.write("docs/a.txt", "x");
  std::string whyNotFanotify;
  NameIndex index(makeFolderWatcher(WatchMechanism::Inotify, whyNotFanotify), quietOptions());
  const SearchScope folders = scopeOfFolders({scratch / "docs"});
  index.follow(folders);
  std::string found;
  ASSERT_TRUE(findWithin(index, folders, "a.txt", 5s, found));
  for (int i = 0; i < 5; ++i) {
    const std::string name = "fresh" + std::to_string(i) + ".txt";
    scratch.write("docs/" + name, "x");
    found.clear();
    ASSERT_TRUE(index.findNames(folders, name, 2s, found));
    EXPECT_EQ(found, scratch / ("docs/" + name) + '\0');
  }
}

// The listing's buffers are many small blocks that the allocator would keep
// for the rest of a run spent mostly idle: once a listing has been taken in,
// the index hands them back; a change taken in is no listing.
TEST(NameIndex, ReturnsFreedMemoryAfterAListingOnly) {
  ScratchDir scratch;
  scratch.write("docs/a.txt", "x");
  std::atomic<int> returns = 0;
  NameIndexOptions options = quietOptions();
  options.returnFreedMemory = [&] { ++returns; };
  std::string whyNotFanotify;
  NameIndex index(makeFolderWatcher(WatchMechanism::Inotify, whyNotFanotify), options);
  const SearchScope folders = scopeOfFolders({scratch / "docs"});
  index.follow(folders);
  std::string found;
  ASSERT_TRUE(findWithin(index, folders, "a.txt", 5s, found));
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (returns == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(returns, 1);

  scratch.write("docs/b.txt", "x");
  ASSERT_TRUE(index.findNames(folders, "b.txt", 2s, found));
  EXPECT_EQ(returns, 1);
}

// A folder change, and the end of the app, do not wait for a listing of
// folders no longer wanted: the listing of "slow" below ends only when stopped.
TEST(NameIndex, ANewFolderOrTheEndStopsTheListingUnderWay) {
  ScratchDir scratch;
  scratch.write("slow/a.txt", "x");
  scratch.write("fast/plan.txt", "x");
  std::mutex mutex;
  std::condition_variable changed;
  int slowListings = 0;
  NameIndexOptions options = quietOptions();
  options.runChild = [&](const std::string& program, const std::vector<std::string>& arguments,
                         std::stop_token stop) {
    if (arguments.back() != scratch / "slow") return runChild(program, arguments, stop);
    std::unique_lock lock(mutex);
    ++slowListings;
    changed.notify_all();
    std::condition_variable_any().wait(lock, stop, [] { return false; });
    ChildRun stopped;
    stopped.failure = std::string(kStoppedRun);
    return stopped;
  };
  const auto waitForSlowListing = [&](int count) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return slowListings == count; });
  };
  std::string whyNotFanotify;
  {
    NameIndex index(makeFolderWatcher(WatchMechanism::Inotify, whyNotFanotify), options);
    index.follow(scopeOfFolders({scratch / "slow"}));
    waitForSlowListing(1);
    index.follow(scopeOfFolders({scratch / "fast"}));
    std::string found;
    ASSERT_TRUE(findWithin(index, scopeOfFolders({scratch / "fast"}), "plan", 10s, found));
    EXPECT_EQ(found, scratch / "fast/plan.txt" + '\0');

    index.follow(scopeOfFolders({scratch / "slow"}));
    waitForSlowListing(2);
  }  // ends while the second listing runs
}

}  // namespace
}  // namespace lintrove
