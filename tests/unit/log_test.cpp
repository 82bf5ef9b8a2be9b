#include "core/log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <string_view>
#include <thread>
#include <vector>

#include "scratch_dir.h"

namespace lintrove {
namespace {

using testing::readWholeFile;

// "HH:MM:SS" on the 24-hour clock.
bool isTimeOfDay(std::string_view text) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
  const auto field = [&](std::size_t at) -> int {
    if (!std::isdigit(static_cast<unsigned char>(text[at])) ||
        !std::isdigit(static_cast<unsigned char>(text[at + 1]))) {
      return 99;
    }
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
  };
  return field(0) < 24 && field(3) < 60 && field(6) < 60;
}
using testing::ScratchDir;

mode_t modeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

std::size_t countOf(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(DebugLog, MakesPrivateFolderAndFileAndAppendsTimeStampedLines) {
  ScratchDir dir;
  const std::string file = dir / "state/lintrove/debug.log";
  const mode_t previousMask = ::umask(022);
  appendLogLine(file, "startup called");
  ::umask(previousMask);
  appendLogLine(file, "pass1 output: line one\nline two");
  appendLogLine(file, "");

  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(modeOf(dir / "state/lintrove"), 0700u);
  EXPECT_EQ(modeOf(dir / "state"), 0700u);

  // Each message is "HH:MM:SS " + message + "\n"; a message with line feeds stays whole.
  const std::string content = readWholeFile(file);
  const std::string_view messages[] = {"startup called\n", "pass1 output: line one\nline two\n",
                                       "\n"};
  std::size_t at = 0;
  for (const std::string_view message : messages) {
    ASSERT_LE(at + 9 + message.size(), content.size()) << content;
    EXPECT_TRUE(isTimeOfDay(std::string_view(content).substr(at, 8))) << content;
    EXPECT_EQ(content[at + 8], ' ');
    EXPECT_EQ(std::string_view(content).substr(at + 9, message.size()), message);
    at += 9 + message.size();
  }
  EXPECT_EQ(at, content.size());
}

TEST(DebugLog, KeepsWhatEarlierRunsWroteAndTheFilesOwnMode) {
  ScratchDir dir;
  const std::string file = dir / "debug.log";
  dir.write("debug.log", "12:00:00 from an earlier run\n");
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  appendLogLine(file, "Search called: \"x\"");
  const std::string content = readWholeFile(file);
  EXPECT_EQ(content.rfind("12:00:00 from an earlier run\n", 0), 0u);
  EXPECT_NE(content.find(" Search called: \"x\"\n"), std::string::npos);
  EXPECT_EQ(modeOf(file), 0640u);
}

TEST(DebugLog, FailsSilentlyWhenTheFileCannotBeOpened) {
  ScratchDir dir;
  dir.write("plain-file", "x");
  appendLogLine(dir / "plain-file/debug.log", "lost");
  appendLogLine(dir.path().string(), "a folder is not a file");
  EXPECT_EQ(readWholeFile(dir / "plain-file"), "x");
}

TEST(DebugLog, DoesNotFollowALinkPlantedAtItsName) {
  ScratchDir dir;
  dir.write("victim.txt", "precious\n");
  ASSERT_EQ(::symlink((dir / "victim.txt").c_str(), (dir / "debug.log").c_str()), 0);
  appendLogLine(dir / "debug.log", "redirected?");
  EXPECT_EQ(readWholeFile(dir / "victim.txt"), "precious\n");
}

// A FIFO at the log's name neither blocks the caller (no reader) nor is
// written to (a reader waiting).
TEST(DebugLog, LeavesAFifoAtItsNameAlone) {
  ScratchDir dir;
  const std::string fifo = dir / "debug.log";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  appendLogLine(fifo, "no reader");

  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  appendLogLine(fifo, "a reader waits");
  char byte;
  EXPECT_LE(::read(reader, &byte, 1), 0);
  ::close(reader);
}

TEST(DebugLog, ALogPastItsLimitMovesAsideAndBeginsAnew) {
  ScratchDir dir;
  const std::string file = dir / "debug.log";
  dir.write("debug.log", std::string(kLogRotateBytes - 1, 'o') + "\n");
  dir.write("debug.log.1", "the oldest lines\n");
  appendLogLine(file, "first of the new file");

  EXPECT_EQ(readWholeFile(file + ".1"), std::string(kLogRotateBytes - 1, 'o') + "\n");
  const std::string fresh = readWholeFile(file);
  EXPECT_EQ(fresh.substr(8), " first of the new file\n");
  EXPECT_EQ(modeOf(file), 0600u);
}

// Writers that meet the full log at once rotate it once: no line is lost.
TEST(DebugLog, ConcurrentWritersRotateOnceAndLoseNoLine) {
  ScratchDir dir;
  const std::string file = dir / "debug.log";
  dir.write("debug.log", "the full log\n" + std::string(kLogRotateBytes - 100, 'o') + "\n");
  constexpr int kThreads = 8;
  constexpr int kLines = 100;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&file] {
      for (int line = 0; line < kLines; ++line) appendLogLine(file, "marker");
    });
  }
  for (std::thread& writer : writers) writer.join();
  const std::string both = readWholeFile(file) + readWholeFile(file + ".1");
  EXPECT_EQ(countOf(both, " marker\n"), std::size_t{kThreads * kLines});
  EXPECT_EQ(countOf(both, "the full log\n"), 1u);
}

// Processes that share the log (the app and the command-line search) take turns too.
TEST(DebugLog, WritersInSeveralProcessesRotateOnceAndLoseNoLine) {
  ScratchDir dir;
  const std::string file = dir / "debug.log";
  dir.write("debug.log", "the full log\n" + std::string(kLogRotateBytes - 100, 'o') + "\n");
  constexpr int kProcesses = 4;
  constexpr int kLines = 100;
  std::vector<pid_t> writers;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int line = 0; line < kLines; ++line) appendLogLine(file, "marker");
      ::_exit(0);
    }
    writers.push_back(pid);
  }
  for (const pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string both = readWholeFile(file) + readWholeFile(file + ".1");
  EXPECT_EQ(countOf(both, " marker\n"), std::size_t{kProcesses * kLines});
  EXPECT_EQ(countOf(both, "the full log\n"), 1u);
}

// The program's log() writes to the file it was given and to nothing before.
TEST(DebugLog, LogWritesToTheFileSetAtStart) {
  ScratchDir dir;
  log("before any file is set");
  setDebugLogFile(dir / "state/debug.log");
  log("startup called");
  EXPECT_EQ(readWholeFile(dir / "state/debug.log").substr(8), " startup called\n");
}

}  // namespace
}  // namespace lintrove
