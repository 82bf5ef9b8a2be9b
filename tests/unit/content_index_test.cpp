#include "core/content_index.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "scratch_dir.h"

namespace lintrove {
namespace {

using testing::ScratchDir;

class FakeListing : public ListedFiles {
 public:
  std::vector<std::string> files;

  void appendBelow(std::string_view path, std::vector<std::string>& out) const override {
    for (const std::string& file : files) {
      if (file == path || file.starts_with(std::string(path) + "/")) out.push_back(file);
    }
  }
  void appendIn(std::string_view folder, std::vector<std::string>& out) const override {
    const std::string prefix = std::string(folder) + "/";
    for (const std::string& file : files) {
      if (file.starts_with(prefix) && file.find('/', prefix.size()) == std::string::npos) {
        out.push_back(file);
      }
    }
  }
};

// A small index of a tree on disk, and its changes taken in by hand as the
// keeper would.
class ContentIndexChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.write("a/one.txt", "alpha config\n");
    tree.write("a/two.txt", "beta\n");
    tree.write("b/three.txt", "gamma config\n");
    root = tree.path().string();
    listing.files = {tree / "a/one.txt", tree / "a/two.txt", tree / "b/three.txt"};
    ContentBuild build;
    build.roots = {root};
    build.paths = listing.files;
    build.indexPath = cache / "content.idx";
    ASSERT_FALSE(buildContentIndex(build, {}).failure);
    std::string why;
    index.reset(ContentIndexFile::open(build.indexPath, why));
  }

  ContentCandidates candidatesFor(std::string_view literal) {
    auto found = index.candidates(literalTrigrams(literal), {root}, listing, 100);
    EXPECT_TRUE(std::holds_alternative<ContentCandidates>(found)) << std::get<std::string>(found);
    ContentCandidates candidates = std::get<ContentCandidates>(found);
    std::sort(candidates.named.begin(), candidates.named.end());
    return candidates;
  }

  // What the keeper does with the change noted at `path`.
  void takeIn(const std::string& path) {
    for (const ContentIndex::Change& change : index.changes()) {
      if (change.path != path) continue;
      ContentIndex::Reading reading{change, {}, {}};
      if (change.scope == ChangeScope::Below) {
        listing.appendBelow(path, reading.listed);
      } else {
        listing.appendIn(path, reading.listed);
      }
      std::sort(reading.listed.begin(), reading.listed.end());
      TrigramCollector collector;
      const auto known = index.knownStamps(reading.listed);
      for (std::size_t i = 0; i < reading.listed.size(); ++i) {
        if (change.content || !known[i]) {
          reading.changed.emplace_back(reading.listed[i],
                                       indexFile(reading.listed[i], 1 << 20, collector));
        }
      }
      index.takeIn(std::move(reading));
    }
  }

  ScratchDir tree;
  ScratchDir cache;
  std::string root;
  FakeListing listing;
  ContentIndex index;
};

TEST_F(ContentIndexChanges, AChangedFileIsACandidateUntilItIsReadAgain) {
  EXPECT_EQ(candidatesFor("config").named,
            (std::vector<std::string>{tree / "a/one.txt", tree / "b/three.txt"}));

  tree.write("a/two.txt", "now config too\n");
  index.noteChange(tree / "a/two.txt", ChangeScope::Below, true);
  ContentCandidates meanwhile = candidatesFor("zzqx");
  EXPECT_TRUE(meanwhile.named.empty());
  EXPECT_EQ(meanwhile.walked, std::vector<std::string>{tree / "a/two.txt"});

  takeIn(tree / "a/two.txt");
  EXPECT_TRUE(index.changes().empty());
  EXPECT_EQ(candidatesFor("zzqx").size(), 0u);
  EXPECT_EQ(
      candidatesFor("config").named,
      (std::vector<std::string>{tree / "a/one.txt", tree / "a/two.txt", tree / "b/three.txt"}));
}

TEST_F(ContentIndexChanges, FilesComeAndGoWithTheListing) {
  // b/three.txt removed, b/four.txt added: the folder's files changed.
  ::unlink((tree / "b/three.txt").c_str());
  tree.write("b/four.txt", "delta config\n");
  listing.files = {tree / "a/one.txt", tree / "a/two.txt", tree / "b/four.txt"};
  index.noteChange(tree / "b", ChangeScope::In, false);
  ContentCandidates meanwhile = candidatesFor("config");
  EXPECT_EQ(meanwhile.named, std::vector<std::string>{tree / "a/one.txt"});
  EXPECT_EQ(meanwhile.walked, std::vector<std::string>{tree / "b/four.txt"});

  takeIn(tree / "b");
  EXPECT_EQ(candidatesFor("config").named,
            (std::vector<std::string>{tree / "a/one.txt", tree / "b/four.txt"}));
  EXPECT_EQ(candidatesFor("gamma").size(), 0u);
}

TEST_F(ContentIndexChanges, AReadingOvertakenByANewerChangeIsDropped) {
  index.noteChange(tree / "a", ChangeScope::Below, true);
  const ContentIndex::Change first = index.changes().front();
  index.noteChange(tree / "a", ChangeScope::Below, true);  // noted again meanwhile
  TrigramCollector collector;
  index.takeIn({first,
                {tree / "a/one.txt", tree / "a/two.txt"},
                {{tree / "a/one.txt", indexFile(tree / "a/one.txt", 1 << 20, collector)}}});
  EXPECT_EQ(index.changes().size(), 1u);
  EXPECT_EQ(candidatesFor("zzqx").walked,
            (std::vector<std::string>{tree / "a/one.txt", tree / "a/two.txt"}));
}

TEST_F(ContentIndexChanges, StandsAsideWhereItCannotNarrow) {
  const auto why = [&](const TrigramQuery& query, const std::vector<std::string>& folders,
                       std::size_t most) {
    auto found = index.candidates(query, folders, listing, most);
    return std::holds_alternative<std::string>(found) ? std::get<std::string>(found) : "";
  };
  EXPECT_EQ(why(literalTrigrams("co"), {root}, 100), "the query requires no trigram");
  EXPECT_EQ(why(literalTrigrams("config"), {root + "/a"}, 100),
            "the content index covers other folders");
  EXPECT_EQ(why(literalTrigrams("config"), {root}, 1), "more than 1 candidate files");
  index.noteChange(root, ChangeScope::Below, false);
  EXPECT_EQ(why(literalTrigrams("config"), {root}, 2),
            "3 files may have changed since they were indexed");
  index.clear();
  EXPECT_EQ(why(literalTrigrams("config"), {root}, 100), "the content index is not built");
}

}  // namespace
}  // namespace lintrove
