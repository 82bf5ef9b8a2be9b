#include "core/search_obstacle.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "scratch_dir.h"

namespace lintrove {
namespace {

using testing::ScratchDir;

ChildRun ranWith(std::optional<std::string> failure, std::string_view complaints) {
  auto kept = std::make_shared<std::string>(complaints);
  ChildRun run;
  run.failure = std::move(failure);
  run.err = CapturedOutput(*kept, kept);
  return run;
}

TEST(WholePassFailure, TellsAFailedToolFromFilesItCouldNotRead) {
  const std::vector<std::string> folders = {"/h/Documents", "/h/Desk top/"};
  struct Case {
    std::optional<std::string> failure;
    std::string_view complaints;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {std::nullopt, "", std::nullopt},
      {"exit status 1", "", std::nullopt},  // nothing matched
      {std::string(kStoppedRun), "", std::nullopt},
      // Files and folders it could not read, in both versions' forms: the rest was searched.
      {"exit status 2", "/h/Documents/x: Permission denied (os error 13)\n", std::nullopt},
      {"exit status 2", "rg: /h/Desk top/a\nb: Permission denied (os error 13)\n", std::nullopt},
      {"exit status 2", "/h/Documents: No such file or directory (os error 2)\n", std::nullopt},
      // A folder whose name only starts like a searched one is not one of them.
      {"exit status 2", "/h/Documents2/x: Permission denied\n",
       "/h/Documents2/x: Permission denied"},
      {"exit status 2",
       "regex parse error:\n    budget[\n          ^\nerror: unclosed character class\n",
       "unclosed character class"},
      {"exit status 2", "rg: the literal \"\\n\" is not allowed in a regex\n",
       "the literal \"\\n\" is not allowed in a regex"},
      {"exit status 2", "", "exit status 2"},
      {"spawn /x/rg: No such file or directory", "", "spawn /x/rg: No such file or directory"},
      {"signal: segmentation fault", "", "signal: segmentation fault"},
      {"exit status 101", "thread 'main' panicked", "exit status 101"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wholePassFailure(ranWith(c.failure, c.complaints), folders), c.expected)
        << c.failure.value_or("none") << " / " << c.complaints;
  }
}

TEST(SearchObstacle, NamesTheToolFirstThenTheFolders) {
  ScratchDir dir;
  dir.write("tool/rg", "#!/bin/sh\n");
  const std::string tool = dir / "tool/rg";
  ASSERT_EQ(::chmod(tool.c_str(), 0755), 0);
  dir.write("tool/plain", "");  // there, but no program
  dir.write("Documents/a.txt", "");
  dir.write("file.txt", "");
  const std::vector<std::string> defaults = {dir / "Desktop", dir / "Documents"};
  const std::vector<std::string> noDefaults = {dir / "Desktop", dir / "file.txt"};
  using Kind = SearchObstacleKind;
  struct Case {
    std::string tool;
    std::string chosen;
    std::vector<std::string> defaults;
    std::optional<SearchObstacle> expected;
  };
  const Case cases[] = {
      {tool, "", defaults, std::nullopt},
      {tool, dir / "Documents", noDefaults, std::nullopt},
      {tool, "", noDefaults, SearchObstacle{Kind::NothingToSearch, "", ""}},
      {tool, "", {}, SearchObstacle{Kind::NothingToSearch, "", ""}},
      {tool, dir / "Gone", defaults, SearchObstacle{Kind::FolderGone, dir / "Gone", ""}},
      {tool, dir / "file.txt", defaults, SearchObstacle{Kind::FolderGone, dir / "file.txt", ""}},
      {dir / "tool/none", dir / "Gone", defaults,
       SearchObstacle{Kind::ToolMissing, dir / "tool/none", "No such file or directory"}},
      {dir / "tool/plain", "", defaults,
       SearchObstacle{Kind::ToolMissing, dir / "tool/plain", "Permission denied"}},
      {"", "", defaults, SearchObstacle{Kind::ToolMissing, "", "not found"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(searchObstacleOf(c.tool, c.chosen, c.defaults), c.expected)
        << c.tool << " / " << c.chosen;
  }
}

TEST(SearchObstacle, PageFormKeepsOddBytesForTheBridgeToReplace) {
  EXPECT_EQ(searchObstacleJson(std::nullopt), nullptr);
  const nlohmann::json gone =
      searchObstacleJson(SearchObstacle{SearchObstacleKind::FolderGone, "/h/caf\xe9", ""});
  EXPECT_EQ(gone["kind"], "folder-gone");
  EXPECT_EQ(gone.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
            R"({"kind":"folder-gone","reason":"","subject":"/h/caf)"
            "\xef\xbf\xbd"
            R"("})");
}

}  // namespace
}  // namespace lintrove
