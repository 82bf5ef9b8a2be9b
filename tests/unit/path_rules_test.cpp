#include "core/path_rules.h"

#include <gtest/gtest.h>

namespace lintrove {
namespace {

struct PathCase {
  const char* path;
  const char* lastElement;
  const char* directory;
};

class PathRulesTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathRulesTest, LastElementAndDirectory) {
  const PathCase& c = GetParam();
  EXPECT_EQ(lastElement(c.path), c.lastElement) << "path: " << c.path;
  EXPECT_EQ(directoryOf(c.path), c.directory) << "path: " << c.path;
  // The view, where there is one, is the same text.
  if (const std::optional<std::string_view> view = directoryOfView(c.path)) {
    EXPECT_EQ(*view, c.directory) << "path: " << c.path;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PathRulesTest,
                         ::testing::Values(PathCase{"/a/b/c.txt", "c.txt", "/a/b"},         //
                                           PathCase{"c.txt", "c.txt", "."},                 //
                                           PathCase{"/c.txt", "c.txt", "/"},                //
                                           PathCase{"", ".", "."},                          //
                                           PathCase{"/", "/", "/"},                         //
                                           PathCase{"///", "/", "/"},                       //
                                           PathCase{"a/b/", "b", "a/b"},                    //
                                           PathCase{"//a//b//c.txt", "c.txt", "/a/b"},      //
                                           PathCase{"/a/./b/../c/d.txt", "d.txt", "/a/c"},  //
                                           PathCase{"/../../x/y", "y", "/x"},               //
                                           PathCase{"../../x/y", "y", "../../x"},           //
                                           PathCase{"a/../../y", "y", ".."},                //
                                           PathCase{"./a/y", "y", "a"},                     //
                                           PathCase{"a/../y", "y", "."},                    //
                                           PathCase{" /note.txt", "note.txt", " "},         //
                                           PathCase{"/x/a:1:b.txt", "a:1:b.txt", "/x"}));

TEST(CleanPath, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "."},        {".", "."},        {"/", "/"},        {"//", "/"},
      {"a/", "a"},      {"/a/b/", "/a/b"}, {"a/./b", "a/b"},  {"a/b/..", "a"},
      {"/..", "/"},     {"..", ".."},      {"../a/..", ".."}, {"a/b/../../..", ".."},
      {"/a/b", "/a/b"}, {"a//b", "a/b"},   {"./", "."},       {"...", "..."},
  };
  for (const auto& [path, cleaned] : cases) EXPECT_EQ(cleanPath(path), cleaned) << path;
}

TEST(JoinPath, JoinsAndCleans) {
  EXPECT_EQ(joinPath({"/opt/app", "binary", "rg"}), "/opt/app/binary/rg");
  EXPECT_EQ(joinPath({".", "binary", "rg"}), "binary/rg");
  EXPECT_EQ(joinPath({"/", "binary", "rg"}), "/binary/rg");
  EXPECT_EQ(joinPath({"/opt/app/../x/", "binary", "rg"}), "/opt/x/binary/rg");
}

}  // namespace
}  // namespace lintrove
