#include "core/use_history.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "scratch_dir.h"

namespace lintrove {
namespace {

using testing::readWholeFile;
using testing::ScratchDir;

std::vector<std::string> pathsOf(const std::vector<FileUse>& uses) {
  std::vector<std::string> paths;
  for (const FileUse& use : uses) paths.push_back(use.path);
  return paths;
}

TEST(UseHistory, KeepsTheLatestUseOfEachFileNewestFirstAcrossRuns) {
  ScratchDir dir;
  const std::string file = dir / "state/lintrove/uses";
  {
    UseHistory history(file);
    EXPECT_TRUE(history.uses().empty());
    const std::uint64_t before = history.version();
    EXPECT_EQ(history.record("/home/u/a.txt", 100), std::nullopt);
    EXPECT_GT(history.version(), before);
    history.record("/home/u/odd\nname \xff%.txt", 200);
    history.record("/home/u/a.txt", 300);
    history.record("relative/b.txt", 400);  // no file it could name later
  }
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const std::vector<FileUse> uses = UseHistory(file).uses();
  ASSERT_EQ(uses.size(), 2u);
  EXPECT_EQ(uses[0].path, "/home/u/a.txt");
  EXPECT_EQ(uses[0].usedAt, 300);
  EXPECT_EQ(uses[1].path, "/home/u/odd\nname \xff%.txt");
  EXPECT_EQ(uses[1].usedAt, 200);
  // Only ever one file: each write replaced it whole.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "state/lintrove"), {}), 1);
}

TEST(UseHistory, IsBoundedToTheNewestFiles) {
  ScratchDir dir;
  UseHistory history(dir / "uses");
  for (std::size_t i = 0; i < kUseHistoryLimit + 20; ++i) {
    history.record("/f/" + std::to_string(i), static_cast<std::int64_t>(i));
  }
  const std::vector<FileUse> uses = UseHistory(dir / "uses").uses();
  ASSERT_EQ(uses.size(), kUseHistoryLimit);
  EXPECT_EQ(uses.front().path, "/f/" + std::to_string(kUseHistoryLimit + 19));
  EXPECT_EQ(uses.back().path, "/f/20");
}

TEST(UseHistory, AForeignOrDamagedFileReadsAsWhatItValidlyHolds) {
  const struct {
    std::string text;
    std::vector<std::string> paths;
  } cases[] = {
      {"", {}},
      {"something else entirely\n100 file:///a\n", {}},
      {"lintrove-uses 1\n100 file:///a\nx file:///b\n200\n300 /c\n400 file://host/d\n"
       "500 file:///e%00\n600 file:///a\n700 file:///f",
       {"/a", "/f"}},
  };
  for (const auto& c : cases) EXPECT_EQ(pathsOf(parseUseHistory(c.text)), c.paths) << c.text;
  EXPECT_EQ(pathsOf(parseUseHistory(useHistoryText({{"/x y", 1}, {"/z", 2}}))),
            (std::vector<std::string>{"/x y", "/z"}));
}

TEST(UseTimes, AFileUsedInSeveralListsCountsItsLatestUse) {
  const std::vector<FileUse> recorded = {{"/a", 100}, {"/b", 50}};
  const std::vector<FileUse> recent = {{"/a", 80}, {"/b", 70}, {"/c", 10}};
  const UseTimes uses{&recorded, &recent};
  EXPECT_EQ(uses.lastUse("/a"), 100);
  EXPECT_EQ(uses.lastUse("/b"), 70);
  EXPECT_EQ(uses.lastUse("/c"), 10);
  EXPECT_EQ(uses.lastUse("/d"), std::nullopt);
}

}  // namespace
}  // namespace lintrove
