// Ending every child is for the end of the process, so it has a test program of its own.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "child_pids.h"
#include "platform/child_process.h"
#include "scratch_dir.h"

namespace lintrove {
namespace {

using testing::readPids;
using testing::ScratchDir;

TEST(ChildShutdown, EndsAndReapsEveryRunningChildThenStartsNoMore) {
  ScratchDir dir;
  const std::string pids = dir / "pids";
  const std::vector<std::string> slow = {"-c", "echo $$ >> '" + pids + "'; exec sleep 30"};
  std::vector<std::future<ChildRun>> runs;
  for (int i = 0; i < 3; ++i) {
    runs.push_back(std::async(std::launch::async, [&slow] { return runChild("/bin/sh", slow); }));
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (readPids(pids).size() < 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(readPids(pids).size(), 3u);

  endAllChildren();
  for (const pid_t pid : readPids(pids)) {
    EXPECT_EQ(::kill(pid, 0), -1) << pid;
    EXPECT_EQ(errno, ESRCH) << pid;
  }
  for (auto& run : runs) EXPECT_TRUE(run.get().stopped());

  const ChildRun late = runChild("/bin/sh", {"-c", "touch '" + (dir / "late") + "'"});
  EXPECT_TRUE(late.stopped());
  EXPECT_FALSE(std::filesystem::exists(dir / "late"));
}

}  // namespace
}  // namespace lintrove
