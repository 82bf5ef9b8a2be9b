#include "core/content_index_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/content_build.h"
#include "scratch_dir.h"

namespace lintrove {
namespace {

using testing::readWholeFile;
using testing::ScratchDir;

TEST(PostingList, RoundTripsAndRefusesDamage) {
  const std::vector<FileId> ids = {0, 1, 2, 130, 16'500, 2'000'000, 4'000'000'000u};
  std::string encoded;
  encodePostings(ids, encoded);
  std::vector<FileId> decoded;
  EXPECT_EQ(decodePostings(encoded, ids.size(), UINT32_MAX, decoded), encoded.size());
  EXPECT_EQ(decoded, ids);

  decoded.clear();
  EXPECT_FALSE(decodePostings(encoded.substr(0, encoded.size() - 1), ids.size(), UINT32_MAX,
                              decoded));                            // cut short
  EXPECT_FALSE(decodePostings(encoded, ids.size(), 100, decoded));  // an id past the files
  std::string repeated;
  encodePostings({5}, repeated);
  repeated += '\0';  // a difference of zero: the same id twice
  EXPECT_FALSE(decodePostings(repeated, 2, 100, decoded));
  EXPECT_TRUE(decoded.empty());

  std::vector<FileId> a = {1, 3, 5, 7, 9};
  intersectInto(a, {0, 3, 4, 9, 10});
  EXPECT_EQ(a, (std::vector<FileId>{3, 9}));
}

class ContentIndexFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.write("a.txt", "Hello World\n");
    tree.write("b.txt", "hello there\n");
    tree.write("c.bin", std::string("worldly\0hello", 13));
    ContentBuild build;
    build.roots = {tree.path().string()};
    build.paths = {tree / "a.txt", tree / "b.txt", tree / "c.bin"};
    build.indexPath = indexPath;
    const ContentBuildResult result = buildContentIndex(build, {});
    ASSERT_FALSE(result.failure) << *result.failure;
  }

  std::unique_ptr<ContentIndexFile> open() {
    why.clear();
    return ContentIndexFile::open(indexPath, why);
  }

  ScratchDir tree;
  ScratchDir cache;
  std::string indexPath = cache / "content.idx";
  std::string why;
};

TEST_F(ContentIndexFileTest, ReadsBackWhatWasWritten) {
  const auto file = open();
  ASSERT_TRUE(file) << why;
  EXPECT_EQ(file->facts().roots, std::vector<std::string>{tree.path().string()});
  ASSERT_EQ(file->fileCount(), 3u);
  EXPECT_EQ(file->pathOf(2), tree / "c.bin");
  EXPECT_EQ(file->kindOf(0), IndexedKind::Text);
  EXPECT_EQ(file->kindOf(2), IndexedKind::Binary);
  EXPECT_EQ(file->find(tree / "b.txt"), FileId{1});
  EXPECT_FALSE(file->find(tree / "b.tx"));
  EXPECT_EQ(file->idsStartingWith(tree.path().string() + "/"),
            std::make_pair(FileId{0}, FileId{3}));

  std::vector<FileId> ids;
  EXPECT_TRUE(file->postings(trigramOf('h', 'e', 'l'), ids));
  EXPECT_EQ(ids, (std::vector<FileId>{0, 1}));  // not c.bin: "hello" lies past its NUL
  ids.clear();
  EXPECT_TRUE(file->postings(trigramOf('w', 'o', 'r'), ids));
  EXPECT_EQ(ids, (std::vector<FileId>{0, 2}));
  EXPECT_EQ(file->postingCount(trigramOf('z', 'z', 'z')), 0u);
  struct stat info {};
  ASSERT_EQ(::stat(indexPath.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ContentIndexFileTest, RefusesAFileThatIsDamagedCutOrNotPrivate) {
  const std::string whole = readWholeFile(indexPath);
  const auto rewrite = [&](const std::string& bytes) {
    ::unlink(indexPath.c_str());
    std::ofstream(indexPath, std::ios::binary) << bytes;
    ::chmod(indexPath.c_str(), 0600);
  };
  struct Case {
    std::string name;
    std::string bytes;
    std::string why;
  };
  std::string flipped = whole;
  flipped[whole.size() / 2] ^= 0x40;
  std::string otherVersion = whole;
  otherVersion[8] = 99;
  const Case cases[] = {
      {"one byte flipped", flipped, "its checksum does not match"},
      {"cut short", whole.substr(0, whole.size() - 9), "it is cut short or damaged"},
      {"cut to the header", whole.substr(0, 100), "it is cut short"},
      {"empty", "", "it is cut short"},
      {"another format", otherVersion, "its format is version 99, not 1"},
      {"not an index", std::string(4096, 'x'), "it is not a content index"},
  };
  for (const Case& c : cases) {
    rewrite(c.bytes);
    EXPECT_FALSE(open()) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
  }

  rewrite(whole);
  ASSERT_TRUE(open()) << why;
  ::chmod(indexPath.c_str(), 0644);
  EXPECT_FALSE(open());
  EXPECT_EQ(why, "it is not private to this user");
  ::chmod(indexPath.c_str(), 0600);
  if (::geteuid() == 0) {
    // Another user's index, however private, is never read.
    ASSERT_EQ(::chown(indexPath.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(open());
    EXPECT_EQ(why, "it is not private to this user");
  }
  ::unlink(indexPath.c_str());
  ::symlink((tree / "a.txt").c_str(), indexPath.c_str());
  EXPECT_FALSE(open());
}

}  // namespace
}  // namespace lintrove
