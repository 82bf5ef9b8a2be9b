// The query table (fixtures/query_table.json): each query finds exactly the
// files the table says, with its file names from the name index and from the
// search tool's listing alike. tests/e2e/test_query_table.py runs the same
// table through lintrove-search.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "core/log_lines.h"
#include "core/name_index.h"
#include "core/search.h"
#include "platform/child_process.h"
#include "platform/content_types.h"
#include "platform/folder_watch.h"
#include "scratch_dir.h"

namespace lintrove {
namespace {

using namespace std::chrono_literals;
using testing::ScratchDir;

nlohmann::json table() {
  return nlohmann::json::parse(
      testing::readWholeFile(std::string(LINTROVE_TEST_FIXTURES) + "/query_table.json"));
}

void makeTree(const nlohmann::json& files, const ScratchDir& scratch) {
  const std::time_t now = std::time(nullptr);
  for (const nlohmann::json& spec : files) {
    const std::string path = "tree/" + spec["path"].get<std::string>();
    if (spec.contains("bytes")) {
      const std::string line(63, 'x');
      std::string text;
      while (text.size() < spec["bytes"].get<std::size_t>()) text += line + "\n";
      scratch.write(path, text.substr(0, spec["bytes"].get<std::size_t>()));
    } else {
      scratch.write(path, spec["text"].get<std::string>());
    }
    if (spec.contains("ageDays")) {
      const timeval moment{now - spec["ageDays"].get<std::time_t>() * 86400, 0};
      const timeval times[2] = {moment, moment};
      ASSERT_EQ(::utimes((scratch / path).c_str(), times), 0);
    }
  }
}

std::set<std::string> expectedOf(const nlohmann::json& testCase, const nlohmann::json& files) {
  std::set<std::string> expected;
  if (testCase.contains("notFound")) {
    for (const nlohmann::json& spec : files) expected.insert(spec["path"].get<std::string>());
    for (const nlohmann::json& path : testCase["notFound"]) expected.erase(path.get<std::string>());
  } else {
    for (const nlohmann::json& path : testCase["found"]) expected.insert(path.get<std::string>());
  }
  return expected;
}

TEST(QueryTable, IndexAndListingFindWhatTheTableSays) {
  const nlohmann::json query = table();
  ScratchDir scratch;
  makeTree(query["files"], scratch);
  const std::string root = scratch / "tree";
  SearchScope scope;
  scope.folders = {root};

  std::string whyNotFanotify;
  NameIndexOptions options;
  options.toolPath = LINTROVE_RG_PATH;
  options.runChild = runChild;
  options.log = [](std::string_view) {};
  NameIndex index(makeFolderWatcher(WatchMechanism::Inotify, whyNotFanotify), options);
  index.follow(scope);
  std::string all;
  for (int tries = 0; tries < 500 && !index.listAll(scope, 2s, all); ++tries) {
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_FALSE(all.empty());

  std::vector<std::string> lines;
  SearchContext listed;
  listed.toolPath = LINTROVE_RG_PATH;
  listed.scope = scope;
  listed.runChild = runChild;
  listed.types = systemContentTypes();
  listed.log = [&lines](std::string_view line) { lines.emplace_back(line); };
  SearchContext indexed = listed;
  indexed.indexedNames = [&](const SearchScope& asked, NameHits& hits, std::stop_token stop,
                             std::string& whyNot) {
    return index.rankNames(asked, hits, 2s, stop, whyNot);
  };

  for (const nlohmann::json& testCase : query["cases"]) {
    const std::string text = testCase["query"];
    const std::set<std::string> expected = expectedOf(testCase, query["files"]);
    for (const SearchContext* context : {&listed, &indexed}) {
      const bool fromIndex = context == &indexed;
      lines.clear();
      const std::optional<SearchAnswer> answer = Search(text, "", *context, SIZE_MAX);
      ASSERT_TRUE(answer.has_value()) << text;
      std::set<std::string> found;
      for (const SearchResult& record : answer->records) {
        found.insert(std::string(record.Path.substr(root.size() + 1)));
      }
      EXPECT_EQ(found, expected) << text << (fromIndex ? " (index)" : " (listing)");
      EXPECT_EQ(answer->count, found.size()) << text << ": no path twice";
      if (testCase.contains("problem")) {
        EXPECT_EQ(answer->problem, testCase["problem"].get<std::string>()) << text;
        continue;
      }
      EXPECT_EQ(answer->problem, std::nullopt) << text;
      // A query that only the text can tell (re:) needs no file names.
      const bool namesAsked = !text.starts_with("re:");
      const bool namesFromIndex = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.starts_with(logPrefix(kNamesFromIndex));
      });
      EXPECT_EQ(namesFromIndex, fromIndex && namesAsked) << text;
    }
  }
}

}  // namespace
}  // namespace lintrove
