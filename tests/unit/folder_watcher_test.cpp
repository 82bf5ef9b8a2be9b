#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/folder_watch.h"
#include "scratch_dir.h"

namespace lintrove {
namespace {

using namespace std::chrono_literals;
using testing::ScratchDir;

// The lowest descriptor number not in use now.
int lowestFreeDescriptor() {
  const int fd = ::dup(STDIN_FILENO);
  ::close(fd);
  return fd;
}

// Runs `body` while this process may use no descriptor numbered `limit` or
// above: one it closes meanwhile above that cannot be had again.
template <typename Body>
void withDescriptorsBelow(int limit, Body body) {
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit fewer = saved;
  fewer.rlim_cur = static_cast<rlim_t>(limit);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &fewer), 0);
  body();
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
}

// Every change that arrives until one in `folder` does; empty when none comes in time.
std::vector<FolderChange> changesUntilOneIn(FolderWatcher& watcher, WatchId folder) {
  std::vector<FolderChange> seen;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    for (const FolderChange& change : watcher.wait(100ms)) {
      seen.push_back(change);
      if (change.folder == folder) return seen;
    }
  }
  return {};
}

class FolderWatcherTest : public ::testing::TestWithParam<WatchMechanism> {};

TEST_P(FolderWatcherTest, DropsEveryWatchWhenNoDescriptorIsLeftAndGoesOn) {
  ScratchDir scratch;
  scratch.write("old/.keep", "");
  scratch.write("new/.keep", "");
  const int before = lowestFreeDescriptor();
  ASSERT_GE(before, 0);
  std::string whyNotFanotify;
  const std::unique_ptr<FolderWatcher> watcher = makeFolderWatcher(GetParam(), whyNotFanotify);
  ASSERT_EQ(watcher->watch(scratch / "old", false).status, WatchOutcome::Status::Watching);

  // No descriptor can be had for a fresh start, not even the watcher's own once let go.
  withDescriptorsBelow(before, [&] { watcher->unwatchAll(); });

  scratch.write("old/unheard.txt", "x");
  const WatchOutcome fresh = watcher->watch(scratch / "new", false);
  ASSERT_EQ(fresh.status, WatchOutcome::Status::Watching);
  scratch.write("new/heard.txt", "x");
  // Notices come in order: the folder no longer watched has said nothing before this one.
  const std::vector<FolderChange> seen = changesUntilOneIn(*watcher, fresh.id);
  ASSERT_FALSE(seen.empty()) << "the new watch was never heard";
  for (const FolderChange& change : seen) {
    EXPECT_EQ(change.folder, fresh.id) << change.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Mechanisms, FolderWatcherTest,
                         ::testing::Values(WatchMechanism::Best, WatchMechanism::Inotify),
                         [](const auto& info) {
                           return info.param == WatchMechanism::Best ? "Best" : "Inotify";
                         });

}  // namespace
}  // namespace lintrove
