#include "core/tree_listing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/search_scope.h"
#include "platform/child_process.h"
#include "scratch_dir.h"

namespace lintrove {
namespace {

using testing::ScratchDir;

TEST(TreeListing, ReadsTheListedPaths) {
  const std::string output("/r/a.txt\0/r/line\nfeed.txt\0/r/b\0", 30);
  EXPECT_EQ(listedFiles(output),
            (std::vector<std::string_view>{"/r/a.txt", "/r/line\nfeed.txt", "/r/b"}));
}

TEST(TreeListing, ReadsThePassedOverEntriesOfTheDebugOutput) {
  const std::string debug =
      "DEBUG|globset|/src/globset/lib.rs:431: built glob set; 0 literals\n"
      "DEBUG|ignore::walk|/src/ignore/walk.rs:1741: ignoring /r/.git: "
      "Ignore(IgnoreMatch(Hidden))\n"
      "DEBUG|ignore::walk|/src/ignore/walk.rs:1741: ignoring /r/line\n"
      "feed: Ignore(IgnoreMatch(Gitignore(Glob { from: Some(\"/r/.gitignore\") })))\n"
      "rg: /r/locked: Permission denied (os error 13)\n"
      "DEBUG|ignore::walk|/src/ignore/walk.rs:1741: ignoring /r/build: "
      "Ignore(IgnoreMatch(Gitignore(Glob { original: \"build/\" })))";
  EXPECT_EQ(passedOverEntries(debug),
            (std::unordered_set<std::string>{"/r/.git", "/r/line\nfeed", "/r/build"}));
}

// Another tool, or another version of it, that words its output otherwise:
// the listing cannot say what it passed over.
TEST(TreeListing, DebugOutputWithoutRecordsIsNotRecognised) {
  for (const std::string_view output : {"", "rg: /r/locked: Permission denied (os error 13)\n",
                                        "[2026-01-01 DEBUG walk] ignoring /r/.git: Hidden\n"}) {
    EXPECT_EQ(passedOverEntries(output), std::nullopt) << output;
  }
}

TEST(TreeListing, MakesPathsLossyTheWayTheToolPrintsThem) {
  const struct {
    std::string_view raw;
    std::string_view printed;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"bad\xFE", "bad\xEF\xBF\xBD"},
      {"cut\xE2\x82x", "cut\xEF\xBF\xBDx"},  // a cut-off sequence is one replacement
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate is not UTF-8
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // an overlong form
  };
  for (const auto& [raw, printed] : cases) EXPECT_EQ(lossyUtf8(raw), printed) << raw;
}

// The bundled tool on a tree with every kind of rule: what the parser reads
// from its debug output is what it passed over, and its listing holds the rest.
TEST(TreeListing, ReadsWhatTheBundledToolPassesOver) {
  ScratchDir scratch;
  const std::string root = scratch / "root";
  for (const char* file : {"keep.txt", "sub/kept.md", ".hidden/in.txt", "app/node_modules/m.js",
                           "proj/src/main.c", "proj/build/main.o", "proj/run.log",
                           "line\nfeed/in.txt", "bad\xFE/in.txt", "pseudo/status", "a*b/in.txt"}) {
    scratch.write("root/" + std::string(file), "x");
  }
  std::filesystem::create_directory(root + "/proj/.git");
  scratch.write("root/proj/.gitignore", "build/\n*.log\n");
  scratch.write("root/.ignore", "line*\nbad*\n");
  std::filesystem::create_directory(scratch / "elsewhere");
  const std::filesystem::path startedIn = std::filesystem::current_path();

  for (const bool fromWithin : {false, true}) {
    // The tool anchors the globs of excluded folders in its working folder,
    // whether the tree lies inside it or not.
    const std::string workingFolder = fromWithin ? root : scratch / "elsewhere";
    ASSERT_EQ(::chdir(workingFolder.c_str()), 0);
    SearchScope scope;
    scope.folders = {root};
    scope.excluded = {root + "/pseudo", root + "/a*b"};
    std::vector<std::string> arguments = scopeToolArguments(scope, workingFolder);
    const std::vector<std::string> listing =
        treeListingArguments(ListingDepth::WholeTree, {root}, {});
    arguments.insert(arguments.end(), listing.begin(), listing.end());
    const ChildRun run = runChild(LINTROVE_RG_PATH, arguments);
    ASSERT_FALSE(run.failure) << *run.failure << run.err.view();

    const std::vector<std::string_view> listed = listedFiles(run.out.view());
    EXPECT_EQ(std::unordered_set<std::string_view>(listed.begin(), listed.end()),
              (std::unordered_set<std::string_view>{root + "/keep.txt", root + "/sub/kept.md",
                                                    root + "/proj/src/main.c"}));
    EXPECT_EQ(
        passedOverEntries(run.err.view()),
        (std::unordered_set<std::string>{
            root + "/.hidden", root + "/.ignore", root + "/app/node_modules", root + "/proj/.git",
            root + "/proj/.gitignore", root + "/proj/build", root + "/proj/run.log",
            root + "/line\nfeed", lossyUtf8(root + "/bad\xFE"), root + "/pseudo", root + "/a*b"}))
        << (fromWithin ? "from within the tree" : "from outside it");
  }
  std::filesystem::current_path(startedIn);
}

}  // namespace
}  // namespace lintrove
