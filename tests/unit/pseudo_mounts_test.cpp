#include "core/pseudo_mounts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "core/path_rules.h"
#include "core/search_scope.h"
#include "core/tree_listing.h"
#include "platform/child_process.h"
#include "platform/pseudo_file_systems.h"
#include "scratch_dir.h"

namespace lintrove {
namespace {

// From the mount table: /proc, never the root's own file system nor one for
// shared memory (tmpfs, real files).
TEST(PseudoMounts, ThisSystemsProcIsOne) {
  if (!std::filesystem::exists("/proc/self/mountinfo")) GTEST_SKIP() << "no /proc here";
  const std::vector<std::string> mounts = pseudoFileSystemMounts();
  const auto among = [&](const char* path) {
    return std::find(mounts.begin(), mounts.end(), path) != mounts.end();
  };
  EXPECT_TRUE(among("/proc"));
  EXPECT_FALSE(among("/"));
  EXPECT_FALSE(among("/dev/shm"));
}

// Each mount below a searched folder, as the tool would print its path.
TEST(PseudoMounts, ThoseInsideTheSearchedFoldersAsTheToolMeetsThem) {
  testing::ScratchDir scratch;
  scratch.write("real/kept.txt", "x");
  std::filesystem::create_directories(scratch / "real/views/sys");
  std::filesystem::create_symlink(scratch / "real", scratch / "link");
  const std::string real = scratch / "real";
  const std::vector<std::string> mounts = {"/proc", real + "/views", real + "/views/sys",
                                           real + "/views-not"};

  struct Case {
    std::vector<std::string> folders;
    std::vector<std::string> within;
  };
  const std::vector<Case> cases = {
      {{"/"}, {"/proc", real + "/views", real + "/views-not"}},
      {{real}, {real + "/views", real + "/views-not"}},
      {{real + "/"}, {real + "/views", real + "/views-not"}},
      {{scratch / "link"}, {scratch / "link/views", scratch / "link/views-not"}},
      {{real + "/views"}, {real + "/views/sys"}},  // the folder chosen is searched as asked
      {{real + "/kept.txt/..", scratch / "gone"}, {}},
      {{"/", real}, {"/proc", real + "/views", real + "/views-not"}},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(pseudoMountsWithin(test.folders, mounts), test.within) << test.folders.front();
  }
  // A relative folder is met below the working folder, where the tool's globs
  // are anchored.
  const std::string before = currentWorkingFolder();
  ASSERT_EQ(::chdir(real.c_str()), 0);
  EXPECT_EQ(pseudoMountsWithin({"."}, mounts),
            (std::vector<std::string>{real + "/views", real + "/views-not"}));
  ASSERT_EQ(::chdir(before.c_str()), 0);
}

// The scope excludes them beside the settings' own exclusions, once.
TEST(PseudoMounts, TheScopeExcludesThem) {
  const SearchSettings settings{{"/"}, {"/home/old"}, false, false};
  const std::vector<std::string> mounts = {"/proc", "/sys", "/sys/kernel/debug", "/home/old/views"};
  EXPECT_EQ(scopeOf("", settings, {}, mounts).excluded,
            (std::vector<std::string>{"/home/old", "/proc", "/sys"}));
  EXPECT_EQ(scopeOf("/sys/kernel", settings, {}, mounts).excluded,
            (std::vector<std::string>{"/sys/kernel/debug"}));
}

// Whatever the working folder and however the folder is named, the tool
// enters no pseudo file system.
TEST(PseudoMounts, TheToolLeavesThemOut) {
  testing::ScratchDir scratch;
  scratch.write("tree/kept.txt", "x");
  scratch.write("tree/views/status", "x");
  scratch.write("tree/sub/views/status", "x");
  scratch.write("tree/sub/kept.md", "x");
  std::filesystem::create_directory(scratch / "elsewhere");
  std::filesystem::create_directory_symlink(scratch / "tree", scratch / "link");
  const std::string tree = scratch / "tree";
  const std::vector<std::string> mounts = {tree + "/views", tree + "/sub/views"};

  const std::string before = currentWorkingFolder();
  struct Case {
    std::string working;
    std::string folder;
  };
  for (const Case& c : {Case{"/", tree}, Case{scratch / "elsewhere", scratch / "link"},
                        Case{tree, tree}, Case{tree, "."}, Case{scratch.path(), "link"}}) {
    ASSERT_EQ(::chdir(c.working.c_str()), 0);
    const SearchScope scope = scopeOf(c.folder, {}, {}, mounts);
    const std::vector<std::string> arguments = treeListingArguments(
        ListingDepth::WholeTree, {c.folder}, scopeToolArguments(scope, currentWorkingFolder()));
    const ChildRun run = runChild(LINTROVE_RG_PATH, arguments);
    ASSERT_FALSE(run.failure) << *run.failure;
    std::vector<std::string> names;
    for (const std::string_view file : listedFiles(run.out.view())) {
      names.push_back(lastElement(file));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"kept.md", "kept.txt"}))
        << c.folder << " from " << c.working;
  }
  ASSERT_EQ(::chdir(before.c_str()), 0);
}

}  // namespace
}  // namespace lintrove
