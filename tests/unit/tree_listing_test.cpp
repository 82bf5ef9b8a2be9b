#include "core/tree_listing.h"

#include <gtest/gtest.h>

namespace lintrove {
namespace {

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

TEST(TreeListing, ListsByTheFileNamePassRules) {
  EXPECT_EQ(treeListingArguments(ListingDepth::DirectEntries, {"/a", "-b"}),
            (std::vector<std::string>{"--files", "--null", "--debug", "--glob", "!**/node_modules",
                                      "--max-depth", "1", "--", "/a", "-b"}));
}

}  // namespace
}  // namespace lintrove
