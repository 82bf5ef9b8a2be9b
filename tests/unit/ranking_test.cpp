// The order of name hits: the key field by field, the bounded selection, and
// what use may and may not change.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/name_hits.h"
#include "core/path_rules.h"
#include "core/query.h"
#include "core/text_fold.h"

namespace lintrove {
namespace {

constexpr std::int64_t kNow = 1'700'000'000;
constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;

// A file below the searched folder "/r".
struct File {
  std::string path;
  std::optional<std::int64_t> usedAgo = std::nullopt;  // seconds
  std::optional<std::int64_t> modifiedAgo = std::nullopt;
};

std::vector<std::string> ranked(std::string_view query, const std::vector<File>& files,
                                std::size_t keep = SIZE_MAX) {
  std::vector<FileUse> uses;
  for (const File& file : files) {
    if (file.usedAgo) uses.push_back({file.path, kNow - *file.usedAgo});
  }
  NameHitsSetup setup;
  setup.query = parseQuery(query);
  setup.keep = keep;
  setup.clock = {kNow, kNow - kHour};
  setup.uses = std::make_shared<const UseTimes>(UseTimes{&uses});
  NameHits hits(setup);
  std::string foldedName;
  for (const File& file : files) {
    const std::string name = lastElement(file.path);
    foldInto(name, foldedName);
    const std::string_view below = std::string_view(file.path).substr(3);  // after "/r/"
    hits.offer(
        name, foldedName, static_cast<std::size_t>(std::count(below.begin(), below.end(), '/')),
        folderKeyOf(directoryOf(file.path)), [&] { return std::string_view(file.path); },
        [&] { return directoryOf(file.path); },
        [&]() -> std::optional<std::int64_t> {
          if (!file.modifiedAgo) return std::nullopt;
          return kNow - *file.modifiedAgo;
        });
  }
  hits.finish();
  std::vector<std::string> paths;
  for (const RankedHit& hit : hits.ranked()) paths.push_back(hit.path);
  return paths;
}

struct Pair {
  const char* why;
  const char* query;
  File first;
  File second;
};

// Each pair differs in one field, the second file made better in every field
// after it, so that the field named decides.
TEST(Ranking, EachFieldDecidesBeforeTheOnesAfterIt) {
  const Pair pairs[] = {
      {"whole name over name without extension", "notes", {"/r/notes"}, {"/r/notes.md"}},
      {"name without extension over prefix", "notes", {"/r/notes.markdown"}, {"/r/notesx.md"}},
      {"only the last extension goes", "notes.tar", {"/r/notes.tar.gz"}, {"/r/notes.tarx"}},
      {"a leading dot is no extension", "bashrc", {"/r/bashrc.d"}, {"/r/.bashrc"}},
      {"prefix over word start", "rep", {"/r/report-of-the-year.txt"}, {"/r/a-rep.md"}},
      {"word start after a space", "notes", {"/r/my notes.txt"}, {"/r/xnotes.md"}},
      {"word start after a dash", "notes", {"/r/my-notes.txt"}, {"/r/xnotes.md"}},
      {"word start after an underscore", "notes", {"/r/my_notes.txt"}, {"/r/xnotes.md"}},
      {"word start after a dot", "notes", {"/r/my.notes.txt"}, {"/r/xnotes.md"}},
      {"word start after digits", "notes", {"/r/2024notes.txt"}, {"/r/xnotes.md"}},
      {"word start at a lower-to-upper change", "notes", {"/r/myNotes.txt"}, {"/r/mynotes.md"}},
      {"word start at a change of case beyond ASCII",
       "ärger",
       {"/r/großÄrger.txt"},
       {"/r/xärger.md"}},
      {"any occurrence may start a word", "ab", {"/r/xab-ab.txt"}, {"/r/xabx.md"}},
      {"used in the hour over the day",
       "zz",
       {"/r/zz-b.txt", 30 * kMinute},
       {"/r/zz-a.txt", 2 * kHour}},
      {"used in the day over the week",
       "zz",
       {"/r/zz-b.txt", 20 * kHour},
       {"/r/zz-a.txt", 2 * kDay}},
      {"used in the week over the month",
       "zz",
       {"/r/zz-b.txt", 6 * kDay},
       {"/r/zz-a.txt", 8 * kDay}},
      {"used in the month over never", "zz", {"/r/zz-b.txt", 29 * kDay}, {"/r/zz-a.txt"}},
      {"use over modification",
       "zz",
       {"/r/zz-b.txt", 2 * kDay, 60 * kDay},
       {"/r/zz-a.txt", std::nullopt, kMinute}},
      {"modified in the hour over the day",
       "zz",
       {"/r/zz-b.txt", std::nullopt, 30 * kMinute},
       {"/r/zz-a.txt", std::nullopt, 2 * kHour}},
      {"modified in the day over the week",
       "zz",
       {"/r/zz-b.txt", std::nullopt, 20 * kHour},
       {"/r/zz-a.txt", std::nullopt, 2 * kDay}},
      {"modified in the week over the month",
       "zz",
       {"/r/zz-b.txt", std::nullopt, 6 * kDay},
       {"/r/zz-a.txt", std::nullopt, 8 * kDay}},
      {"modified in the month over older",
       "zz",
       {"/r/zz-b.txt", std::nullopt, 29 * kDay},
       {"/r/zz-a.txt", std::nullopt, 31 * kDay}},
      {"a clock a little behind is just now",
       "zz",
       {"/r/zz-b.txt", std::nullopt, -kMinute},
       {"/r/zz-a.txt", std::nullopt, 2 * kHour}},
      {"a date far ahead is bogus",
       "zz",
       {"/r/zz-b.txt", std::nullopt, 2 * kHour},
       {"/r/zz-a.txt", std::nullopt, -30 * kDay}},
      {"modification over depth",
       "zz",
       {"/r/deep/er/zz-b.txt", std::nullopt, kMinute},
       {"/r/zz-a.txt"}},
      {"fewer folders over a shorter name", "zz", {"/r/zz-long-name.txt"}, {"/r/sub/zz-a.txt"}},
      {"a shorter name over the path", "zz", {"/r/b/zz-a.txt"}, {"/r/a/zz-abc.txt"}},
      {"length in characters, not bytes", "zz", {"/r/b/zz-éé.txt"}, {"/r/a/zz-abc.txt"}},
      {"equal keys: the path's bytes", "zz", {"/r/a/zz-b.txt"}, {"/r/b/zz-a.txt"}},
      {"use lifts within a class, never above a better one",
       "notes",
       {"/r/notes.txt"},
       {"/r/notes-old.txt", kMinute, kMinute}},
  };
  for (const Pair& pair : pairs) {
    const std::vector<std::string> expected = {pair.first.path, pair.second.path};
    EXPECT_EQ(ranked(pair.query, {pair.first, pair.second}), expected) << pair.why;
    EXPECT_EQ(ranked(pair.query, {pair.second, pair.first}), expected) << pair.why;
  }
}

TEST(Ranking, OnlyNamesThatHoldTheQueryAreHits) {
  EXPECT_EQ(ranked("Zz", {{"/r/zz/other.txt"}, {"/r/a-ZZ.txt"}, {"/r/z-z.txt"}}),
            std::vector<std::string>{"/r/a-ZZ.txt"});
  EXPECT_EQ(ranked("zz -b", {{"/r/zz-a.txt"}, {"/r/zz-b.txt"}, {"/r/a.txt"}}),
            std::vector<std::string>{"/r/zz-a.txt"});
}

// Random trees: every hit is listed once, the best few are the head of the
// whole ranked list, and a use never moves a file down.
TEST(Ranking, ASelectionIsTheHeadOfTheWholeListAndUseOnlyLifts) {
  std::mt19937 random(26);
  const std::vector<std::string> parts = {"a", "b", "ab", "Ab", "-", "_", ".", "1", "é", "x.y"};
  const auto pick = [&](std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  };
  const std::vector<std::optional<std::int64_t>> ages = {std::nullopt, 10 * kMinute, 5 * kHour,
                                                         3 * kDay,     20 * kDay,    90 * kDay};
  for (int round = 0; round < 200; ++round) {
    std::vector<File> files;
    std::set<std::string> paths;
    for (int i = 0; i < 40; ++i) {
      std::string path = "/r";
      for (std::size_t depth = pick(3); depth > 0; --depth) path += "/" + parts[pick(parts.size())];
      std::string name;
      for (std::size_t length = 1 + pick(4); length > 0; --length)
        name += parts[pick(parts.size())];
      path += "/" + name;
      if (!paths.insert(path).second) continue;
      files.push_back({path, ages[pick(ages.size())], ages[pick(ages.size())]});
    }
    const std::string query = parts[pick(4)];
    const std::string foldedQuery = folded(query);
    const std::vector<std::string> all = ranked(query, files);

    std::vector<std::string> hits;
    for (const File& file : files) {
      if (folded(lastElement(file.path)).find(foldedQuery) != std::string::npos) {
        hits.push_back(file.path);
      }
    }
    std::vector<std::string> sortedAll = all;
    std::sort(sortedAll.begin(), sortedAll.end());
    std::sort(hits.begin(), hits.end());
    ASSERT_EQ(sortedAll, hits) << "round " << round;

    const std::size_t keep = pick(8);
    const std::vector<std::string> head(all.begin(), all.begin() + std::min(keep, all.size()));
    ASSERT_EQ(ranked(query, files, keep), head) << "round " << round;

    if (all.empty()) continue;
    const std::size_t lifted = pick(all.size());
    std::vector<File> used = files;
    for (File& file : used) {
      if (file.path == all[lifted]) file.usedAgo = kMinute;
    }
    const std::vector<std::string> after = ranked(query, used);
    const auto placeAfter = std::find(after.begin(), after.end(), all[lifted]) - after.begin();
    EXPECT_LE(static_cast<std::size_t>(placeAfter), lifted) << "round " << round;
  }
}

}  // namespace
}  // namespace lintrove
