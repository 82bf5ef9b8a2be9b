#include "core/child_process.h"

#include <gtest/gtest.h>

#include <string>

#include "scratch_dir.h"

namespace lintrove {
namespace {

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

}  // namespace
}  // namespace lintrove
