#include "core/search_json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "core/file_uri.h"

namespace lintrove {
namespace {

using nlohmann::ordered_json;

TEST(SearchJson, BlankNothingAndRecords) {
  EXPECT_EQ(encodeSearchAnswer(SearchResults{}), std::vector<std::string>{"[]"});
  EXPECT_EQ(encodeSearchAnswer(std::nullopt), std::vector<std::string>{"null"});
  const RecordList answer = SearchResults{
      {"/h/Documents/a.txt", "a.txt", "/h/Documents", ""},
      {"/h/b \"q\".md", "b \"q\".md", "/h", "key:\tvalue \\ end"},
  };
  EXPECT_EQ(
      encodeSearchAnswer(answer),
      std::vector<std::string>{
          R"([{"path":"/h/Documents/a.txt","name":"a.txt","dir":"/h/Documents","snippet":""},)"
          R"({"path":"/h/b \"q\".md","name":"b \"q\".md","dir":"/h","snippet":"key:\tvalue \\ end"}])"});
}

TEST(SearchJson, EscapesControlsAndReplacesInvalidUtf8) {
  using namespace std::string_literals;
  const std::string snippet = "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80 \x01\x1f\x7f\0 \r\n"s;
  const RecordList answer = SearchResults{
      {"/h/caf\xe9.txt", "caf\xe9.txt", "/h", snippet},
      {"/h/\xed\xa0\x80\xc3", "\xed\xa0\x80\xc3", "/h", ""},
  };
  const std::string text = encodeSearchAnswer(answer).front();
  const ordered_json parsed = ordered_json::parse(text);  // throws on invalid UTF-8
  EXPECT_EQ(parsed[0]["path"], "/h/caf\xef\xbf\xbd.txt");
  EXPECT_EQ(parsed[0]["snippet"], snippet);
  EXPECT_EQ(parsed[1]["name"], "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
  EXPECT_NE(text.find(R"(\u0001\u001f)"), std::string::npos);
}

// The page's copy is all ASCII; it must carry the same characters, including
// those past U+FFFF (a surrogate pair) and the replacement for invalid bytes.
TEST(SearchJson, AsciiTextCarriesTheSameValues) {
  using namespace std::string_literals;
  const RecordList answer = SearchResults{
      {"/h/caf\xc3\xa9 \xe6\x97\xa5.txt", "caf\xc3\xa9 \xe6\x97\xa5.txt", "/h",
       "\xf0\x9f\x98\x80 \x01"},
      {"/h/\xed\xa0\x80\xc3", "\xed\xa0\x80\xc3", "/h", "\xef\xbf\xbf end"},
  };
  const std::vector<std::string> ascii =
      encodeSearchAnswer(answer, SIZE_MAX, JsonCharacters::Ascii);
  ASSERT_EQ(ascii.size(), 1u);
  for (const char byte : ascii.front()) ASSERT_LT(static_cast<unsigned char>(byte), 0x80);
  EXPECT_NE(ascii.front().find(R"(\ud83d\ude00)"), std::string::npos);
  EXPECT_EQ(ordered_json::parse(ascii.front()),
            ordered_json::parse(encodeSearchAnswer(answer).front()));
}

// The page rebuilds a short record by cutting its path at the last '/'; that
// must give the very object the long form carries, and records it would
// rebuild wrongly must stay long.
TEST(SearchJson, ShortRecordsRebuildToTheLongForm) {
  const RecordList answer = SearchResults{
      {"/h/Documents/a.txt", "a.txt", "/h/Documents", "a line"},
      {"/a.txt", "a.txt", "/", ""},                             // dir is not the cut
      {"/h//x/b.txt", "b.txt", "/h/x", ""},                     // dir was cleaned
      {"/h/caf\xe6\x97/\xa5z", "\xa5z", "/h/caf\xe6\x97", ""},  // broken UTF-8 at the cut
  };
  const std::vector<std::string> parts =
      encodeSearchAnswer(answer, SIZE_MAX, JsonCharacters::Ascii, RecordForm::ShortWherePossible);
  const ordered_json longForm = ordered_json::parse(encodeSearchAnswer(answer).front());
  const ordered_json shortForm = ordered_json::parse(parts.front());
  ASSERT_EQ(shortForm.size(), longForm.size());
  std::vector<bool> sentShort;
  for (std::size_t i = 0; i < shortForm.size(); ++i) {
    ordered_json record = shortForm[i];
    sentShort.push_back(record.is_array());
    if (record.is_array()) {
      const std::string path = record[0];
      const std::size_t slash = path.rfind('/');
      record = {{"path", path},
                {"name", path.substr(slash + 1)},
                {"dir", path.substr(0, slash)},
                {"snippet", record[1]}};
    }
    EXPECT_EQ(record, longForm[i]) << i;
  }
  EXPECT_EQ(sentShort, (std::vector<bool>{true, false, false, false}));
}

// Two names that differ only in bytes that are not UTF-8 look the same on the
// page; each record's "uri" still names its own file, in every form.
TEST(SearchJson, PathsThatAreNotUtf8TravelAsUrisToo) {
  const RecordList answer = SearchResults{
      {"/h/dup\xfe.txt", "dup\xfe.txt", "/h", ""},
      {"/h/dup\xff.txt", "dup\xff.txt", "/h", "a line"},
      {"/h/plain #1.txt", "plain #1.txt", "/h", ""},
  };
  for (const auto characters : {JsonCharacters::Utf8, JsonCharacters::Ascii}) {
    for (const auto form : {RecordForm::Objects, RecordForm::ShortWherePossible}) {
      const ordered_json parsed =
          ordered_json::parse(encodeSearchAnswer(answer, SIZE_MAX, characters, form).front());
      ASSERT_EQ(parsed.size(), 3u);
      for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(parsed[i]["path"], "/h/dup\xef\xbf\xbd.txt");
        EXPECT_EQ(pathFromPage(parsed[i]["uri"].get<std::string>()), (*answer)[i].Path);
      }
      EXPECT_EQ(parsed[0]["uri"], "file:///h/dup%FE.txt");
      EXPECT_EQ(parsed[1]["snippet"], "a line");
      EXPECT_FALSE(parsed[2].contains("uri"));
    }
  }
  EXPECT_EQ(ordered_json::parse(encodeSearchAnswer(answer).front())[0].size(), 5u);
}

// Plain text is copied eight bytes at a time: a byte that needs care must be
// seen wherever it falls within such a block.
TEST(SearchJson, EveryByteThatNeedsCareIsSeenAtEveryOffset) {
  using namespace std::string_literals;
  const std::vector<std::string> careful = {"\0"s, "\x01", "\n", "\x1f", "\"", "\\", "\xc3\xa9"};
  for (const std::string& special : careful) {
    for (std::size_t offset = 0; offset < 20; ++offset) {
      std::string snippet(20, 'x');
      snippet.replace(offset, 1, special);
      const std::string text =
          encodeSearchAnswer(SearchResults{{"/h/a", "a", "/h", snippet}}).front();
      EXPECT_EQ(ordered_json::parse(text)[0]["snippet"], snippet)
          << "byte " << static_cast<int>(static_cast<unsigned char>(special[0])) << " at "
          << offset;
    }
  }
}

RecordList fiveHundredRecords() {
  RecordList records = SearchResults{};
  for (int i = 0; i < 500; ++i) {
    const std::string name = "file" + std::to_string(i) + ".txt";
    // Record 250 is larger than a part on its own.
    const std::string snippet =
        i == 250 ? std::string(5000, 'y') : std::string(static_cast<std::size_t>(i % 7) * 40, 'x');
    records->addCopy({"/home/u/Documents/" + name, name, "/home/u/Documents", snippet});
  }
  return records;
}

ordered_json concatenated(const std::vector<std::string>& parts) {
  ordered_json joined = ordered_json::array();
  for (const std::string& part : parts) {
    const ordered_json array = ordered_json::parse(part);
    EXPECT_TRUE(array.is_array() && !array.empty()) << part;
    joined.insert(joined.end(), array.begin(), array.end());
  }
  return joined;
}

TEST(SearchJson, SplitsLargeListsIntoArraysThatConcatenateToTheWhole) {
  const RecordList records = fiveHundredRecords();
  const std::string whole = encodeSearchAnswer(records).front();
  for (const std::size_t limit : {std::size_t{1}, std::size_t{300}, std::size_t{4096}}) {
    const std::vector<std::string> parts = encodeSearchAnswer(records, limit);
    for (const std::string& part : parts) {
      EXPECT_TRUE(part.size() <= limit || ordered_json::parse(part).size() == 1) << part.size();
    }
    EXPECT_EQ(concatenated(parts), ordered_json::parse(whole)) << "limit " << limit;
  }

  // Streamed in small pieces, the text is the same as the single part.
  std::string streamed;
  std::size_t pieces = 0;
  writeSearchAnswer(
      records,
      [&](std::string_view piece) {
        streamed.append(piece);
        ++pieces;
      },
      1000);
  EXPECT_EQ(streamed, whole);
  EXPECT_GT(pieces, 1u);
}

TEST(SearchJson, AListCutAnywhereEncodesToItsHeadAndItsRest) {
  const RecordList records = fiveHundredRecords();
  const ordered_json whole = ordered_json::parse(encodeSearchAnswer(records).front());
  const auto slice = [&](std::size_t from, std::size_t to) {
    return ordered_json(whole.begin() + static_cast<std::ptrdiff_t>(from),
                        whole.begin() + static_cast<std::ptrdiff_t>(to));
  };
  for (const std::size_t limit : {std::size_t{1}, std::size_t{300}, SIZE_MAX}) {
    for (const std::size_t cut :
         {std::size_t{0}, std::size_t{1}, std::size_t{50}, std::size_t{499}}) {
      // The head stays whole however small the limit for the rest.
      const std::vector<std::string> head = encodeSearchRecords(
          *records, 0, cut, SIZE_MAX, JsonCharacters::Utf8, RecordForm::Objects);
      const std::vector<std::string> rest =
          encodeSearchRecords(*records, cut, 500, limit, JsonCharacters::Utf8, RecordForm::Objects);
      ASSERT_EQ(head.size(), 1u);
      EXPECT_EQ(ordered_json::parse(head.front()), slice(0, cut))
          << "limit " << limit << ", cut " << cut;
      EXPECT_EQ(concatenated(rest), slice(cut, 500)) << "limit " << limit << ", cut " << cut;
    }
  }
  // Bounds past the list's end are kept within it.
  EXPECT_EQ(
      encodeSearchRecords(*records, 600, 700, SIZE_MAX, JsonCharacters::Utf8, RecordForm::Objects),
      std::vector<std::string>{"[]"});
  EXPECT_EQ(encodeSearchRecords(*records, 0, 700, 4096, JsonCharacters::Utf8, RecordForm::Objects),
            encodeSearchAnswer(records, 4096));
}

TEST(SearchJson, SmallAnswersStayInOnePart) {
  EXPECT_EQ(encodeSearchAnswer(std::nullopt, 1), std::vector<std::string>{"null"});
  EXPECT_EQ(encodeSearchAnswer(SearchResults{}, 1), std::vector<std::string>{"[]"});
  const RecordList one = SearchResults{{"a", "a", ".", ""}};
  EXPECT_EQ(encodeSearchAnswer(one, 1000), encodeSearchAnswer(one));

  std::string streamed;
  writeSearchAnswer(std::nullopt, [&](std::string_view piece) { streamed.append(piece); });
  writeSearchAnswer(SearchResults{}, [&](std::string_view piece) { streamed.append(piece); });
  EXPECT_EQ(streamed, "null[]");
}

TEST(SearchJson, AListsHeadCarriesItsFirstRecordsAndItsLength) {
  const SearchResults results = {{"/h/a config.txt", "a config.txt", "/h", ""},
                                 {"/h/caf\xc3\xa9.txt", "caf\xc3\xa9.txt", "/h", ""},
                                 {"/h/c.txt", "c.txt", "/h", ""}};
  for (const std::size_t records : {0u, 2u, 3u, 50u}) {
    const std::string text = encodeSearchListHead(results, records, JsonCharacters::Ascii);
    const nlohmann::json head = nlohmann::json::parse(text);
    EXPECT_EQ(head["length"], 3);
    ASSERT_EQ(head["records"].size(), std::min<std::size_t>(records, 3));
    for (std::size_t i = 0; i < head["records"].size(); ++i) {
      EXPECT_EQ(head["records"][i]["path"], std::string(results[i].Path));
      EXPECT_EQ(head["records"][i]["name"], std::string(results[i].Name));
    }
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return c > 0; }));
  }
}

}  // namespace
}  // namespace lintrove
