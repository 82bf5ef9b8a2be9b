/*
 * Checks how scopeOf combines a chosen folder, the saved settings and the default folders into the
 * folders to search and the folders to leave out, and how scopeToolArguments passes that scope to
 * the listing tool. The first three tests compare values only. The last builds a real tree, runs
 * the tool from several working folders and compares the files it lists.
 */
#include "core/search_scope.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "core/tree_listing.h"
#include "platform/child_process.h"
#include "scratch_dir.h"

namespace lintrove {
namespace {

using Folders = std::vector<std::string>;

TEST(SearchScope, ChosenFolderElseSettingsElseDefaults) {
  const Folders defaults = {"/h/Desktop", "/h/Documents"};
  SearchSettings settings;
  EXPECT_EQ(scopeOf("", settings, defaults, {}).folders, defaults);
  settings.folders = {"/h/src", "/h/Documents"};
  EXPECT_EQ(scopeOf("", settings, defaults, {}).folders, settings.folders);
  // A chosen folder replaces both lists, and its trailing slash is dropped.
  EXPECT_EQ(scopeOf("/h/Music/", settings, defaults, {}).folders, Folders{"/h/Music"});
}

TEST(SearchScope, NestedFoldersAndExclusions) {
  struct Case {
    Folders folders;
    Folders excluded;
    Folders scopeFolders;
    Folders scopeExcluded;
  };
  // A folder below another is dropped in either order, since its parent already covers it. In the
  // last case but one, "/h/a/old/x" lies in an excluded folder and goes; the exclusion then lies
  // below no searched folder and goes too.
  const Case cases[] = {
      {{"/h/a", "/h/a/b", "/h/c"}, {}, {"/h/a", "/h/c"}, {}},
      {{"/h/a/b", "/h/a"}, {}, {"/h/a"}, {}},
      {{"/h/ab", "/h/a"}, {}, {"/h/ab", "/h/a"}, {}},  // a prefix of the text is no parent
      {{"/h/a", "/h/a"}, {}, {"/h/a"}, {}},
      {{"/h/a", "/h/c"}, {"/h/a/old", "/elsewhere", "/h/a/old/"}, {"/h/a", "/h/c"}, {"/h/a/old"}},
      {{"/h/a/old/x", "/h/c"}, {"/h/a/old"}, {"/h/c"}, {}},
      {{"/"}, {"/h/a"}, {"/"}, {"/h/a"}},
  };
  for (const Case& c : cases) {
    const SearchScope scope = scopeOf("", {c.folders, c.excluded, false, false}, {}, {});
    EXPECT_EQ(scope.folders, c.scopeFolders);
    EXPECT_EQ(scope.excluded, c.scopeExcluded);
  }
}

TEST(SearchScope, ChosenFolderInsideAnExcludedOneIsSearched) {
  // The exclusion around the chosen folder gives way, while the one below it still holds.
  const SearchSettings settings{{}, {"/h/Downloads", "/h/Downloads/old/x"}, true, false};
  const SearchScope scope = scopeOf("/h/Downloads/old", settings, {}, {});
  EXPECT_EQ(scope.folders, Folders{"/h/Downloads/old"});
  EXPECT_EQ(scope.excluded, Folders{"/h/Downloads/old/x"});
  EXPECT_TRUE(scope.hiddenFiles);
  EXPECT_FALSE(scope.ignoredFiles);
}

// The tool's globs are anchored at its working folder: the excluded folder
// stays out wherever the search starts from.
TEST(SearchScope, ToolLeavesExcludedFoldersOutFromAnyWorkingFolder) {
  testing::ScratchDir scratch;
  scratch.write("tree/keep/a.txt", "x");
  scratch.write("tree/old [2]/b.txt", "x");  // glob characters in the name
  scratch.write("tree/keep/old [2]/c.txt", "x");
  scratch.write("tree/.hidden/d.txt", "x");
  scratch.write("tree/ignored/e.txt", "x");
  scratch.write("tree/.ignore", "ignored/\n");
  const std::string tree = scratch / "tree";
  const SearchScope scope = scopeOf("", {{tree}, {tree + "/old [2]"}, true, false}, {}, {});

  // The working folder belongs to the whole process, so it is put back for the tests that follow.
  const std::string before = currentWorkingFolder();
  for (const std::string& working : {std::string("/"), scratch.path().string(), tree + "/keep"}) {
    ASSERT_EQ(::chdir(working.c_str()), 0);
    std::vector<std::string> arguments = {"--files", "--null"};
    const std::vector<std::string> scoped = scopeToolArguments(scope, currentWorkingFolder());
    arguments.insert(arguments.end(), scoped.begin(), scoped.end());
    arguments.insert(arguments.end(), {"--", tree});
    const ChildRun run = runChild(LINTROVE_RG_PATH, arguments);
    std::vector<std::string> files;
    for (const std::string_view file : listedFiles(run.out.view())) {
      files.emplace_back(file.substr(tree.size() + 1));
    }
    // The tool promises no order for its listing, so both sides are compared sorted.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (Folders{".hidden/d.txt", ".ignore", "keep/a.txt", "keep/old [2]/c.txt"}))
        << working;
  }
  ASSERT_EQ(::chdir(before.c_str()), 0);
}

}  // namespace
}  // namespace lintrove
