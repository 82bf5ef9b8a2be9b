#include "core/log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <string_view>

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

TEST(DebugLog, CreatesFileWith0644AndAppendsTimeStampedLines) {
  ScratchDir dir;
  const std::string file = dir / "debug.log";
  const mode_t previousMask = ::umask(022);
  appendLogLine(file.c_str(), "startup called");
  ::umask(previousMask);
  appendLogLine(file.c_str(), "pass1 output: line one\nline two");
  appendLogLine(file.c_str(), "");

  struct stat status;
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0644u);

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

TEST(DebugLog, KeepsWhatEarlierRunsWrote) {
  ScratchDir dir;
  const std::string file = dir / "debug.log";
  dir.write("debug.log", "12:00:00 from an earlier run\n");
  appendLogLine(file.c_str(), "Search called: \"x\"");
  const std::string content = readWholeFile(file);
  EXPECT_EQ(content.rfind("12:00:00 from an earlier run\n", 0), 0u);
  EXPECT_NE(content.find(" Search called: \"x\"\n"), std::string::npos);
}

TEST(DebugLog, FailsSilentlyWhenTheFileCannotBeOpened) {
  ScratchDir dir;
  appendLogLine((dir / "missing-folder/debug.log").c_str(), "lost");
  appendLogLine(dir.path().c_str(), "a folder is not a file");
  EXPECT_FALSE(std::filesystem::exists(dir / "missing-folder"));
}

TEST(DebugLog, DoesNotFollowALinkPlantedAtItsName) {
  ScratchDir dir;
  dir.write("victim.txt", "precious\n");
  ASSERT_EQ(::symlink((dir / "victim.txt").c_str(), (dir / "debug.log").c_str()), 0);
  appendLogLine((dir / "debug.log").c_str(), "redirected?");
  EXPECT_EQ(readWholeFile(dir / "victim.txt"), "precious\n");
}

}  // namespace
}  // namespace lintrove
