#include "core/name_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "core/text_fold.h"

namespace lintrove {
namespace {

std::set<std::string> pathsIn(const std::string& listing) {
  std::set<std::string> paths;
  std::size_t start = 0;
  while (start < listing.size()) {
    const std::size_t end = listing.find('\0', start);
    paths.insert(listing.substr(start, end - start));
    start = end + 1;
  }
  return paths;
}

std::set<std::string> matches(const NameTable& table, std::string_view query) {
  std::set<std::string> paths;
  table.forEachMatch(folded(query), {}, [&](const TableHit& hit) { paths.emplace(hit.path()); });
  return paths;
}

std::set<std::string> all(const NameTable& table) {
  std::string out;
  table.appendAll(out);
  return pathsIn(out);
}

TEST(NameTable, MatchesTheFoldedLastElement) {
  NameTable table;
  const FolderId root = table.addRoot("/home/u/Docs");
  const FolderId config = table.addFolder(root, "Config");
  for (const char* name : {"README.md", "Résumé.PDF", "xa", "bx", "bad\xFE.txt", "config.ini"}) {
    table.addFile(root, name);
  }
  table.addFile(config, "notes.txt");

  const struct {
    const char* query;
    std::set<std::string> paths;
  } cases[] = {
      {"readme", {"/home/u/Docs/README.md"}},
      {"RÉSUMÉ", {"/home/u/Docs/Résumé.PDF"}},
      {"resume.pdf", {"/home/u/Docs/Résumé.PDF"}},
      {"ab", {}},                                          // never across two names
      {"config", {"/home/u/Docs/config.ini"}},             // a folder's name is not the file's
      {"\xEF\xBF\xBD.txt", {"/home/u/Docs/bad\xFE.txt"}},  // an invalid byte folds to U+FFFD
      {"/", {}},
      {".",
       {"/home/u/Docs/README.md", "/home/u/Docs/Résumé.PDF", "/home/u/Docs/bad\xFE.txt",
        "/home/u/Docs/config.ini", "/home/u/Docs/Config/notes.txt"}},
  };
  for (const auto& [query, paths] : cases) EXPECT_EQ(matches(table, query), paths) << query;
  EXPECT_EQ(matches(table, std::string_view("x\0", 2)), std::set<std::string>{});
}

TEST(NameTable, PathsFollowTheRootAsGiven) {
  NameTable table;
  table.addFile(table.addRoot("/data/"), "a.txt");
  table.addFile(table.addFolder(table.addRoot("/"), "etc"), "b.conf");
  EXPECT_EQ(all(table), (std::set<std::string>{"/data/a.txt", "/etc/b.conf"}));
}

TEST(NameTable, SettingFilesKeepsWhatStaysAndDropsWhatWent) {
  NameTable table;
  const FolderId root = table.addRoot("/r");
  const FolderId sub = table.addFolder(root, "sub");
  table.addFile(sub, "keep.txt");
  table.addFile(sub, "drop.txt");
  EXPECT_TRUE(table.setFiles(sub, {"keep.txt", "new.txt"}));
  EXPECT_FALSE(table.setFiles(sub, {"new.txt", "keep.txt"}));
  EXPECT_EQ(all(table), (std::set<std::string>{"/r/sub/keep.txt", "/r/sub/new.txt"}));
  EXPECT_EQ(matches(table, "drop"), std::set<std::string>{});

  const FolderId deeper = table.addFolder(sub, "deeper");
  table.addFile(deeper, "x.txt");
  table.clearBelow(root);
  EXPECT_TRUE(table.isLive(root));
  EXPECT_FALSE(table.isLive(sub));
  EXPECT_EQ(table.fileCount(), 0u);
  EXPECT_EQ(table.folderCount(), 1u);
}

// Many files of many folders, changed over and over: the table always holds
// exactly what a plain list would, and its scan (two threads past a megabyte
// of names) finds exactly what a plain filter finds.
TEST(NameTable, ScansAndChangesAgreeWithAPlainList) {
  std::mt19937 random(7);
  const char* words[] = {"config", "Report", "notes", "ÄPFEL", "main", "e", "Data", "x"};
  const auto randomName = [&](int i) {
    return std::string(words[random() % 8]) + "-" + std::to_string(i) + words[random() % 8] +
           ".txt";
  };
  NameTable table;
  const FolderId root = table.addRoot("/r");
  std::vector<FolderId> folders;
  std::vector<std::vector<std::string>> names(200);
  for (int f = 0; f < 200; ++f) folders.push_back(table.addFolder(root, "f" + std::to_string(f)));
  int counter = 0;
  for (int round = 0; round < 6; ++round) {
    for (int f = 0; f < 200; ++f) {
      std::vector<std::string>& list = names[f];
      // Keeps about half, adds some.
      std::erase_if(list, [&](const std::string&) { return random() % 2 == 0; });
      const int added = round < 3 ? 300 : 20;
      for (int i = 0; i < added; ++i) list.push_back(randomName(counter++));
      std::vector<std::string_view> views(list.begin(), list.end());
      table.setFiles(folders[f], views);
    }
    for (const char* query : {"config", "äpfel", "-1", "e", "zzz"}) {
      std::set<std::string> expected;
      const std::string foldedQuery = folded(query);
      for (int f = 0; f < 200; ++f) {
        for (const std::string& name : names[f]) {
          if (folded(name).find(foldedQuery) != std::string::npos) {
            expected.insert("/r/f" + std::to_string(f) + "/" + name);
          }
        }
      }
      ASSERT_EQ(matches(table, query), expected) << "round " << round << ", query " << query;
    }
  }
}

// What a scan hands on besides the path: the depth below the root, and the
// time of last modification, kept through every change of the folder's files.
TEST(NameTable, HitsCarryTheirDepthAndModificationTime) {
  NameTable table;
  const FolderId root = table.addRoot("/r/");
  const FolderId sub = table.addFolder(table.addFolder(root, "a"), "b");
  table.addFile(root, "top.txt", 1000);
  table.addFile(sub, "deep.txt");
  table.addFile(sub, "kept.txt", 2000);
  const auto facts = [&] {
    std::map<std::string, std::pair<std::size_t, std::optional<std::int64_t>>> found;
    table.forEachMatch(".txt", {}, [&](const TableHit& hit) {
      found[std::string(hit.path())] = {hit.depth, hit.modified};
    });
    return found;
  };
  using Facts = std::map<std::string, std::pair<std::size_t, std::optional<std::int64_t>>>;
  EXPECT_EQ(facts(), (Facts{{"/r/top.txt", {0, 1000}},
                            {"/r/a/b/deep.txt", {2, std::nullopt}},
                            {"/r/a/b/kept.txt", {2, 2000}}}));

  table.setFiles(sub, {"kept.txt", "new.txt"}, {3000, 4000});
  table.setModified(root, "top.txt", 5000);
  EXPECT_EQ(facts(), (Facts{{"/r/top.txt", {0, 5000}},
                            {"/r/a/b/kept.txt", {2, 3000}},
                            {"/r/a/b/new.txt", {2, 4000}}}));
  // A listing without times leaves the times known alone.
  table.setFiles(sub, {"kept.txt", "new.txt"});
  EXPECT_EQ(facts().at("/r/a/b/kept.txt").second, 3000);
}

TEST(NameTable, AScanStopsWhenAsked) {
  NameTable table;
  const FolderId root = table.addRoot("/r");
  for (int i = 0; i < 100000; ++i) table.addFile(root, "file-" + std::to_string(i));
  std::stop_source stop;
  std::size_t seen = 0;
  table.forEachMatch("file", stop.get_token(), [&](const TableHit&) {
    if (++seen == 10) stop.request_stop();
  });
  EXPECT_LT(seen, 100000u);
}

TEST(NameTable, TakesFewerThan64BytesAFileWithItsName) {
  NameTable table;
  const FolderId root = table.addRoot("/home/someone/Documents");
  for (int f = 0; f < 1000; ++f) {
    const FolderId folder = table.addFolder(root, "folder-" + std::to_string(f));
    for (int i = 0; i < 100; ++i) {
      table.addFile(folder, "Some File Name " + std::to_string(i) + ".txt");
    }
  }
  EXPECT_LT(table.memoryBytes() / table.fileCount(), 64u);
}

// A reader following the table hears of every folder whose files changed and
// every folder dropped, and is told when the table can no longer say.
TEST(NameTable, SaysWhatChangedSinceACursor) {
  NameTable table;
  const FolderId root = table.addRoot("/r");
  const FolderId a = table.addFolder(root, "a");
  const FolderId b = table.addFolder(a, "b");
  table.addFile(b, "x.txt");
  NameTable::ChangeCursor cursor = table.changeCursor();
  std::vector<NameTable::Change> changes;
  ASSERT_TRUE(table.changesSince(cursor, changes));
  EXPECT_TRUE(changes.empty());

  table.setFiles(a, {"y.txt"});
  table.setFiles(a, {"y.txt"});  // nothing changed
  table.addFile(root, "z.txt");
  table.removeFolder(b);
  ASSERT_TRUE(table.changesSince(cursor, changes));
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].path, "/r/a");
  EXPECT_FALSE(changes[0].below);
  EXPECT_EQ(changes[1].path, "/r");
  EXPECT_EQ(changes[2].path, "/r/a/b");
  EXPECT_TRUE(changes[2].below);

  EXPECT_EQ(table.folderAt("/r/a"), a);
  EXPECT_EQ(table.folderAt("/r/a/b"), kNoFolder);
  EXPECT_TRUE(table.hasFile(a, "y.txt"));
  std::vector<std::string> files;
  table.appendFilePaths(root, true, files);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"/r/a/y.txt", "/r/z.txt"}));

  // Too many changes to keep, or another table: the reader starts afresh.
  for (int i = 0; i < 5000; ++i) table.addFile(i % 2 == 0 ? a : root, std::to_string(i));
  changes.clear();
  EXPECT_FALSE(table.changesSince(cursor, changes));
  EXPECT_TRUE(table.changesSince(cursor, changes));
  NameTable other;
  EXPECT_FALSE(other.changesSince(cursor, changes));
}

}  // namespace
}  // namespace lintrove
