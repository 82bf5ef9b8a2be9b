#include "core/search_json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "core/file_uri.h"

namespace lintrove {
namespace {

using nlohmann::ordered_json;

TEST(SearchJson, RecordsAndAnswers) {
  EXPECT_EQ(encodeSearchRecords(SearchResults{}), "[]");
  const SearchResults records = {
      {"/h/Documents/a.txt", "a.txt", "/h/Documents", ""},
      {"/h/b \"q\".md", "b \"q\".md", "/h", "key:\tvalue \\ end"},
  };
  const std::string list =
      R"([{"path":"/h/Documents/a.txt","name":"a.txt","dir":"/h/Documents","snippet":""},)"
      R"({"path":"/h/b \"q\".md","name":"b \"q\".md","dir":"/h","snippet":"key:\tvalue \\ end"}])";
  EXPECT_EQ(encodeSearchRecords(records), list);

  // The page's answer counts every hit, whatever number of records it carries.
  EXPECT_EQ(encodeSearchAnswer(SearchAnswer{}), R"({"count":0,"records":[]})");
  SearchAnswer answer;
  answer.count = 12420;
  answer.records.addCopy(records[0]);
  answer.records.addCopy(records[1]);
  EXPECT_EQ(encodeSearchAnswer(answer), R"({"count":12420,"records":)" + list + "}");
}

TEST(SearchJson, EscapesControlsAndReplacesInvalidUtf8) {
  using namespace std::string_literals;
  const std::string snippet = "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80 \x01\x1f\x7f\0 \r\n"s;
  const SearchResults answer = {
      {"/h/caf\xe9.txt", "caf\xe9.txt", "/h", snippet},
      {"/h/\xed\xa0\x80\xc3", "\xed\xa0\x80\xc3", "/h", ""},
  };
  const std::string text = encodeSearchRecords(answer);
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
  const SearchResults answer = {
      {"/h/caf\xc3\xa9 \xe6\x97\xa5.txt", "caf\xc3\xa9 \xe6\x97\xa5.txt", "/h",
       "\xf0\x9f\x98\x80 \x01"},
      {"/h/\xed\xa0\x80\xc3", "\xed\xa0\x80\xc3", "/h", "\xef\xbf\xbf end"},
  };
  const std::string ascii = encodeSearchRecords(answer, JsonCharacters::Ascii);
  for (const char byte : ascii) ASSERT_LT(static_cast<unsigned char>(byte), 0x80);
  EXPECT_NE(ascii.find(R"(\ud83d\ude00)"), std::string::npos);
  EXPECT_EQ(ordered_json::parse(ascii), ordered_json::parse(encodeSearchRecords(answer)));
}

// The page rebuilds a short record by cutting its path at the last '/'; that
// must give the very object the long form carries, and records it would
// rebuild wrongly must stay long.
TEST(SearchJson, ShortRecordsRebuildToTheLongForm) {
  const SearchResults answer = {
      {"/h/Documents/a.txt", "a.txt", "/h/Documents", "a line"},
      {"/a.txt", "a.txt", "/", ""},                             // dir is not the cut
      {"/h//x/b.txt", "b.txt", "/h/x", ""},                     // dir was cleaned
      {"/h/caf\xe6\x97/\xa5z", "\xa5z", "/h/caf\xe6\x97", ""},  // broken UTF-8 at the cut
  };
  const ordered_json longForm = ordered_json::parse(encodeSearchRecords(answer));
  const ordered_json shortForm = ordered_json::parse(
      encodeSearchRecords(answer, JsonCharacters::Ascii, RecordForm::ShortWherePossible));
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
  const SearchResults answer = {
      {"/h/dup\xfe.txt", "dup\xfe.txt", "/h", ""},
      {"/h/dup\xff.txt", "dup\xff.txt", "/h", "a line"},
      {"/h/plain #1.txt", "plain #1.txt", "/h", ""},
  };
  for (const auto characters : {JsonCharacters::Utf8, JsonCharacters::Ascii}) {
    for (const auto form : {RecordForm::Objects, RecordForm::ShortWherePossible}) {
      const ordered_json parsed =
          ordered_json::parse(encodeSearchRecords(answer, characters, form));
      ASSERT_EQ(parsed.size(), 3u);
      for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(parsed[i]["path"], "/h/dup\xef\xbf\xbd.txt");
        EXPECT_EQ(pathFromPage(parsed[i]["uri"].get<std::string>()), answer[i].Path);
      }
      EXPECT_EQ(parsed[0]["uri"], "file:///h/dup%FE.txt");
      EXPECT_EQ(parsed[1]["snippet"], "a line");
      EXPECT_FALSE(parsed[2].contains("uri"));
    }
  }
  EXPECT_EQ(ordered_json::parse(encodeSearchRecords(answer))[0].size(), 5u);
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
      const std::string text = encodeSearchRecords(SearchResults{{"/h/a", "a", "/h", snippet}});
      EXPECT_EQ(ordered_json::parse(text)[0]["snippet"], snippet)
          << "byte " << static_cast<int>(static_cast<unsigned char>(special[0])) << " at "
          << offset;
    }
  }
}

// lintrove-search prints every record of a long list, streamed in pieces.
TEST(SearchJson, AStreamedListIsTheSameText) {
  RecordList records = SearchResults{};
  for (int i = 0; i < 500; ++i) {
    const std::string name = "file" + std::to_string(i) + ".txt";
    records->addCopy({"/home/u/Documents/" + name, name, "/home/u/Documents",
                      std::string(static_cast<std::size_t>(i % 7) * 40, 'x')});
  }
  std::string streamed;
  std::size_t pieces = 0;
  writeSearchList(
      records,
      [&](std::string_view piece) {
        streamed.append(piece);
        ++pieces;
      },
      1000);
  EXPECT_EQ(streamed, encodeSearchRecords(*records));
  EXPECT_GT(pieces, 1u);

  streamed.clear();
  writeSearchList(std::nullopt, [&](std::string_view piece) { streamed.append(piece); });
  writeSearchList(SearchResults{}, [&](std::string_view piece) { streamed.append(piece); });
  EXPECT_EQ(streamed, "null[]");
}

}  // namespace
}  // namespace lintrove
