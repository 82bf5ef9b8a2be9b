#include "platform/search_tool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/log_lines.h"
#include "scratch_dir.h"

namespace lintrove {
namespace {

using testing::ScratchDir;

// A plain path as the log quotes it.
std::string quoted(const std::string& path) { return "\"" + path + "\""; }

std::string locate(const std::string& executable, std::vector<std::string>& lines) {
  return locateSearchTool(executable,
                          [&lines](std::string_view line) { lines.emplace_back(line); });
}

TEST(SearchTool, BesideTheExecutable) {
  ScratchDir app;
  app.write("binary/rg", "");
  std::vector<std::string> lines;
  EXPECT_EQ(locate(app / "lintrove", lines), app / "binary/rg");
  EXPECT_EQ(lines, std::vector<std::string>{logLine(
                       kToolLocated, {quoted(app.path().string()), quoted(app / "binary/rg")})});
}

TEST(SearchTool, FallsBackToTheSystemsCopyNeverToTheWorkingDirectory) {
  ScratchDir app;
  app.write("cwd/binary/rg", "");  // planted below the working directory
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(app.path() / "cwd");
  std::vector<std::string> lines;
  const std::string tool = locate(app / "bin/lintrove", lines);
  std::filesystem::current_path(previous);

  // The build needs the system's ripgrep, so one of the system's folders holds it.
  EXPECT_TRUE(tool == "/usr/bin/rg" || tool == "/usr/local/bin/rg") << tool;
  EXPECT_EQ(::access(tool.c_str(), X_OK), 0);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], logLine(kToolLocated, {quoted(app / "bin"), quoted(app / "bin/binary/rg")}));
  EXPECT_EQ(lines[1], logLine(kToolFallback, {quoted(tool)}));
}

}  // namespace
}  // namespace lintrove
