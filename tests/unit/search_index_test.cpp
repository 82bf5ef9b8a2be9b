// A search whose file-name pass the name index serves gives the records the
// search tool's own pass gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <utility>

#include "core/log_lines.h"
#include "core/name_index.h"
#include "core/search.h"
#include "platform/child_process.h"
#include "platform/folder_watch.h"
#include "scratch_dir.h"

namespace lintrove {
namespace {

using namespace std::chrono_literals;
using testing::ScratchDir;

using Records = std::vector<std::pair<std::string, std::string>>;  // path, snippet, ranked

Records recordsOf(const std::optional<SearchAnswer>& answer) {
  Records records;
  if (answer) {
    for (const SearchResult& result : answer->records)
      records.emplace_back(result.Path, result.Snippet);
    EXPECT_EQ(records.size(), answer->count);
  }
  return records;
}

TEST(SearchFromTheIndex, GivesTheToolsRecordsForEveryKindOfName) {
  ScratchDir scratch;
  for (const char* name : {
           "Config.TXT",
           "my config.md",
           "\xc3\x84rger-\xc3\xa4rger.txt",  // Ärger-ärger
           "STRASSE und stra\xc3\x9f"
           "e.txt",                // ß, which lower-cases to itself
           "\xc4\xb0stanbul.txt",  // İ, which lower-cases to two code points
           "\xc7\x85ungla.txt",    // ǅ, a title-case letter
           "caf\xe9-latin1.txt",   // not UTF-8
           "two\nlines config.txt",
           "sub/CONFIG/inner.txt",  // a folder's name is no file's name
           "sub/deeper/notes-Config.log",
           "node_modules/config.js",
           ".hidden-config",
           "ignored/config.txt",
       }) {
    scratch.write(std::string("tree/") + name, "text with config and \xc3\x84 inside\n");
  }
  scratch.write("tree/.ignore", "ignored/\n");
  SearchScope scope;
  scope.folders = {scratch / "tree"};

  NameIndexOptions options;
  options.toolPath = LINTROVE_RG_PATH;
  options.runChild = runChild;
  options.log = [](std::string_view) {};
  std::string whyNotFanotify;
  NameIndex index(makeFolderWatcher(WatchMechanism::Inotify, whyNotFanotify), options);
  index.follow(scope);

  std::vector<std::string> lines;
  SearchContext plain;
  plain.toolPath = LINTROVE_RG_PATH;
  plain.runChild = runChild;
  plain.scope = scope;
  plain.log = [&lines](std::string_view line) { lines.emplace_back(line); };
  SearchContext indexed = plain;
  indexed.indexedNames = [&](const SearchScope& asked, NameHits& hits, std::stop_token stop,
                             std::string& whyNot) {
    return index.rankNames(asked, hits, 2s, stop, whyNot);
  };
  // Built within a few seconds.
  std::string all;
  for (int tries = 0; tries < 250 && !index.listAll(scope, 2s, all); ++tries) {
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_FALSE(all.empty());

  for (const char* query : {"config", "CONFIG", "\xc3\x84rger", "\xc3\xa4RGER", "stra\xc3\x9f",
                            "strasse", "i\xcc\x87stanbul", "\xc4\xb0stanbul", "\xc7\x86un",
                            "caf\xe9", "caf", "o\nl", "es c", ".txt", "inner", "e", "zzz"}) {
    lines.clear();
    const Records fromIndex = recordsOf(Search(query, "", indexed, SIZE_MAX));
    ASSERT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& line) {
                             return line.starts_with(logPrefix(kNamesFromIndex));
                           }),
              lines.end())
        << query;
    // The same records in the same order: the index ranks as the listing does.
    EXPECT_EQ(fromIndex, recordsOf(Search(query, "", plain, SIZE_MAX))) << query;

    // As the user types: the best name hits alone, as they lead the whole answer, and their count.
    const std::optional<SearchAnswer> names = SearchNames(query, "", indexed, 3);
    ASSERT_TRUE(names.has_value()) << query;
    const auto nameHits = static_cast<std::size_t>(
        std::count_if(fromIndex.begin(), fromIndex.end(),
                      [](const auto& record) { return record.second.empty(); }));
    EXPECT_EQ(names->count, nameHits) << query;
    Records best;
    for (const SearchResult& result : names->records)
      best.emplace_back(result.Path, result.Snippet);
    EXPECT_EQ(best,
              Records(fromIndex.begin(), fromIndex.begin() + std::min<std::size_t>(3, nameHits)))
        << query;
  }

  // Where the index cannot answer, the rows wait for the search.
  EXPECT_FALSE(SearchNames("config", scratch / "tree/sub", indexed, 3).has_value());
  EXPECT_FALSE(SearchNames("config", "", plain, 3).has_value());
}

}  // namespace
}  // namespace lintrove
