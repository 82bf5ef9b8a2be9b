/*
 * Checks loading and saving of the settings file through loadSearchSettings and
 * saveSearchSettings, each test in a scratch folder of its own. A load yields settings plus an
 * optional damage message, and a save yields nothing on success or an error. Together the tests
 * hold that a damaged file falls back to the defaults without being changed, and that a later save
 * keeps its content under another name.
 */
#include "core/search_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "scratch_dir.h"

namespace lintrove {
namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(SearchSettings, MissingFileGivesTheDefaults) {
  testing::ScratchDir scratch;
  const LoadedSearchSettings loaded = loadSearchSettings(scratch / "lintrove/settings.json");
  EXPECT_EQ(loaded.settings, SearchSettings{});
  // A missing file is the normal first start, so it does not count as damage.
  EXPECT_FALSE(loaded.damage);
}

TEST(SearchSettings, SavedPrivatelyAndReadBackKeepingKeysOfOthers) {
  testing::ScratchDir scratch;
  const std::string path = scratch / "lintrove/settings.json";
  const SearchSettings settings{
      {"/home/u/src", "/home/u/Documents"}, {"/home/u/src/old"}, true, true};
  ASSERT_EQ(saveSearchSettings(path, settings), std::nullopt);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type bits from st_mode; what remains must allow reading and writing to
  // the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(loadSearchSettings(path).settings, settings);

  // A key of another version's stays.
  scratch.write("lintrove/settings.json", R"({"theme": "dark", "hiddenFiles": true})");
  // The file now holds a key that SearchSettings does not know, so the save has to merge into what
  // is there instead of writing the settings alone.
  ASSERT_EQ(saveSearchSettings(path, settings), std::nullopt);
  const LoadedSearchSettings loaded = loadSearchSettings(path);
  EXPECT_EQ(loaded.settings, settings);
  EXPECT_FALSE(loaded.damage);
  EXPECT_NE(readAll(path).find("\"theme\": \"dark\""), std::string::npos);
  // Nothing but the file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch / "lintrove"),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(SearchSettings, FoldersAreCleanedAndKeptOnce) {
  testing::ScratchDir scratch;
  // "/a/b/" and "/a//b" both become "/a/b", so the second is a duplicate only after tidying.
  scratch.write("settings.json", R"({"folders": ["/a/b/", "/a//b", "/c/./d"]})");
  EXPECT_EQ(loadSearchSettings(scratch / "settings.json").settings.folders,
            (std::vector<std::string>{"/a/b", "/c/d"}));
}

TEST(SearchSettings, DamagedFileIsSaidAndLeftAsItIs) {
  // Each pair is the file's content and a part of the expected message. The last content holds a
  // byte that is not valid UTF-8, which JSON text must be.
  const std::pair<std::string, std::string> cases[] = {
      {"{\"folders\": [", "it is not JSON"},
      {"[1, 2]", "it holds no JSON object"},
      {R"({"folders": "/home"})", "\"folders\" is not a list"},
      {R"({"excludedFolders": ["relative/path"]})", "which is not an absolute path"},
      {R"({"hiddenFiles": "yes"})", "\"hiddenFiles\" is neither true nor false"},
      {"{\"folders\": [\"/a\xff\"]}", "it is not JSON"},
  };
  for (const auto& [content, why] : cases) {
    testing::ScratchDir scratch;
    const std::string path = scratch / "settings.json";
    scratch.write("settings.json", content);
    const LoadedSearchSettings loaded = loadSearchSettings(path);
    // One bad key discards the whole file: no setting is taken over from it.
    EXPECT_EQ(loaded.settings, SearchSettings{}) << content;
    ASSERT_TRUE(loaded.damage) << content;
    EXPECT_NE(loaded.damage->find(why), std::string::npos) << *loaded.damage;
    EXPECT_NE(loaded.damage->find(path), std::string::npos) << *loaded.damage;
    EXPECT_EQ(readAll(path), content);

    // Saving anew keeps the damaged file beside the new one.
    ASSERT_EQ(saveSearchSettings(path, SearchSettings{{"/x"}, {}, false, false}), std::nullopt);
    EXPECT_EQ(readAll(path + ".damaged"), content);
    EXPECT_EQ(loadSearchSettings(path).settings.folders, std::vector<std::string>{"/x"});
  }
}

TEST(SearchSettings, RefusesFoldersItCannotStore) {
  testing::ScratchDir scratch;
  const std::string path = scratch / "settings.json";
  // A returned value is the error. A relative path is refused, and so is a path that is not UTF-8,
  // as JSON could not hold it.
  EXPECT_TRUE(saveSearchSettings(path, SearchSettings{{"relative"}, {}, false, false}));
  EXPECT_TRUE(saveSearchSettings(path, SearchSettings{{}, {"/a\xff"}, false, false}));
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(SearchSettings, LinkAtTheNameIsNotFollowed) {
  testing::ScratchDir scratch;
  scratch.write("elsewhere.json", R"({"hiddenFiles": true})");
  std::filesystem::create_symlink(scratch / "elsewhere.json", scratch / "settings.json");
  const LoadedSearchSettings loaded = loadSearchSettings(scratch / "settings.json");
  // The link leads to a valid file that turns hiddenFiles on, so false shows that its content was
  // not used.
  EXPECT_FALSE(loaded.settings.hiddenFiles);
  EXPECT_TRUE(loaded.damage);
}

}  // namespace
}  // namespace lintrove
