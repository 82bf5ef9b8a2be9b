#include "platform/child_process.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "child_pids.h"
#include "scratch_dir.h"

namespace lintrove {
namespace {

using testing::readPids;
using testing::ScratchDir;

ChildRun shell(const std::string& script) { return runChild("/bin/sh", {"-c", script}); }

TEST(ChildProcess, KeepsStandardOutputAndErrorApart) {
  const ChildRun run = shell("echo out1; echo err1 >&2; echo out2; echo err2 >&2");
  EXPECT_EQ(run.out.view(), "out1\nout2\n");
  EXPECT_EQ(run.err.view(), "err1\nerr2\n");
  EXPECT_FALSE(run.failure.has_value());
}

TEST(ChildProcess, ReportsExitStatusAndSignal) {
  EXPECT_EQ(shell("echo partial; exit 3").failure, "exit status 3");
  EXPECT_EQ(shell("echo partial; exit 3").out.view(), "partial\n");
  EXPECT_EQ(shell("kill -KILL $$").failure, "signal: killed");
}

// The user waits for a search: it runs at the app's own priority, also when
// the app's is not the default. Background work runs when nothing else would.
TEST(ChildProcess, RunsAtTheAppsPriorityOrIdle) {
  errno = 0;
  const int ours = ::getpriority(PRIO_PROCESS, 0);
  ASSERT_EQ(errno, 0);
  ASSERT_EQ(::setpriority(PRIO_PROCESS, 0, std::min(ours + 3, 19)), 0);
  // Fields 19 and 41 of its stat line: its nice value and its policy.
  const std::string script = "cut -d ' ' -f 19,41 /proc/$$/stat";
  const std::string nice = std::to_string(std::min(ours + 3, 19));
  EXPECT_EQ(shell(script).out.view(), nice + " 0\n");
  EXPECT_EQ(runBackgroundChild("/bin/sh", {"-c", script}).out.view(),
            nice + " " + std::to_string(SCHED_IDLE) + "\n");
}

TEST(ChildProcess, StartFailuresAreReportedNotThrown) {
  const ChildRun missing = runChild("./no/such/tool", {"--files"});
  EXPECT_EQ(missing.failure, "spawn ./no/such/tool: No such file or directory");
  EXPECT_TRUE(missing.out.empty());

  ScratchDir dir;
  dir.write("tool", "#!/bin/sh\necho never\n");  // written without the execute bits
  const ChildRun notExecutable = runChild(dir / "tool", {});
  EXPECT_EQ(notExecutable.failure, "spawn " + (dir / "tool") + ": Permission denied");
}

TEST(ChildProcess, RefusesAnArgumentThatHoldsNul) {
  using namespace std::string_literals;
  const ChildRun run = runChild("/bin/echo", {"cut\0here"s});
  EXPECT_EQ(run.failure, "spawn /bin/echo: Invalid argument");
  EXPECT_TRUE(run.out.empty());
}

TEST(ChildProcess, PassesArgumentsVerbatimWithEmptyInput) {
  // No shell between us and the child: quotes, globs and dashes arrive unchanged.
  const ChildRun args = runChild("/usr/bin/printf", {"[%s]", "-x", "*", "$HOME", "a b"});
  EXPECT_EQ(args.out.view(), "[-x][*][$HOME][a b]");
  const ChildRun input = runChild("/bin/cat", {});
  EXPECT_EQ(input.out.view(), "");
  EXPECT_FALSE(input.failure.has_value());
}

TEST(ChildProcess, CapturesLargeOutputOnBothStreams) {
  // Both streams well past a pipe's capacity: the child must never stall.
  const ChildRun run = shell("head -c 3000000 /dev/zero; head -c 2000000 /dev/zero >&2");
  EXPECT_EQ(run.out.size(), 3000000u);
  EXPECT_EQ(run.err.size(), 2000000u);
  EXPECT_FALSE(run.failure.has_value());
}

TEST(ChildProcess, StopEndsTheChildReapsItAndDropsItsOutput) {
  ScratchDir dir;
  std::stop_source stop;
  std::thread stopper([&stop] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop.request_stop();
  });
  const auto started = std::chrono::steady_clock::now();
  const ChildRun run =
      runChild("/bin/sh", {"-c", "echo $$ > '" + (dir / "pid") + "'; echo early; exec sleep 30"},
               stop.get_token());
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_TRUE(run.stopped());
  EXPECT_EQ(run.failure, "stopped");
  EXPECT_TRUE(run.out.empty());
  // Reaped, not left a zombie: the process id names nothing any more.
  for (const pid_t pid : readPids(dir / "pid")) {
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
  }
}

TEST(ChildProcess, StopAskedBeforeTheStartStartsNothing) {
  ScratchDir dir;
  std::stop_source stop;
  stop.request_stop();
  const ChildRun run =
      runChild("/bin/sh", {"-c", "touch '" + (dir / "ran") + "'"}, stop.get_token());
  EXPECT_TRUE(run.stopped());
  EXPECT_FALSE(std::filesystem::exists(dir / "ran"));
}

TEST(ChildProcess, StopAfterTheEndChangesNothing) {
  std::stop_source stop;
  const ChildRun run = runChild("/bin/echo", {"done"}, stop.get_token());
  stop.request_stop();
  EXPECT_EQ(run.out.view(), "done\n");
  EXPECT_FALSE(run.failure.has_value());
}

}  // namespace
}  // namespace lintrove
