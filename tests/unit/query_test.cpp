#include "core/query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lintrove {
namespace {

std::vector<std::string> textsOf(const std::vector<QueryWord>& words) {
  std::vector<std::string> texts;
  for (const QueryWord& word : words) texts.push_back(word.text);
  return texts;
}

using Texts = std::vector<std::string>;

TEST(ParseQuery, WordsQuotesAndExclusions) {
  struct Case {
    std::string query;
    Texts words;
    Texts excluded;
  };
  const Case cases[] = {
      {"budget report", {"budget", "report"}, {}},
      {"  budget\t\xe3\x80\x80report  ", {"budget", "report"}, {}},  // ideographic space
      {"\"two words\" x", {"two words", "x"}, {}},
      {"\"unclosed phrase", {"unclosed phrase"}, {}},
      {"budget -draft", {"budget"}, {"draft"}},
      {"-\"old copy\" a", {"a"}, {"old copy"}},
      {"- a", {"-", "a"}, {}},         // a lone "-" is a word
      {"\"-draft\"", {"-draft"}, {}},  // quoted, "-" is literal
      {"--x", {}, {"-x"}},
      {"foo( *.pdf budget[ a.b", {"foo(", "*.pdf", "budget[", "a.b"}, {}},
      {"\"\" x", {"x"}, {}},
      {"5\" tall", {"5\"", "tall"}, {}},  // a quote inside a word is literal
      {"   ", {}, {}},
  };
  for (const Case& c : cases) {
    const Query query = parseQuery(c.query);
    EXPECT_EQ(textsOf(query.words), c.words) << c.query;
    EXPECT_EQ(textsOf(query.excluded), c.excluded) << c.query;
    EXPECT_EQ(query.empty(), c.words.empty() && c.excluded.empty()) << c.query;
  }
}

TEST(ParseQuery, PathWordsFoldedWordsAndContentWords) {
  const Query query = parseQuery("Caf\xc3\xa9 docs/Report -Old/Stuff");
  ASSERT_EQ(query.words.size(), 2u);
  EXPECT_EQ(query.words[0].folded, "cafe");
  EXPECT_FALSE(query.words[0].wholePath);
  EXPECT_EQ(query.words[1].folded, "docs/report");
  EXPECT_TRUE(query.words[1].wholePath);
  ASSERT_EQ(query.excluded.size(), 1u);
  EXPECT_TRUE(query.excluded[0].wholePath);
  // Path words are no text to look for; the word is looked for as typed.
  EXPECT_EQ(query.contentWords(), Texts{"Caf\xc3\xa9"});
  EXPECT_TRUE(query.searchesContent());
  EXPECT_FALSE(parseQuery("docs/ -x").searchesContent());
}

TEST(ParseQuery, Filters) {
  const Query query = parseQuery(
      "EXT:.PDF,odt in:Work type:image,Video modified:month modified:week size:>10M "
      "size:<=1.5k re:foo\\(\\d+ budget");
  EXPECT_EQ(textsOf(query.words), Texts{"budget"});
  EXPECT_EQ(query.extensions, (Texts{"pdf", "odt"}));
  EXPECT_EQ(query.folderWords, Texts{"work"});
  EXPECT_EQ(query.kinds, (std::vector<FileKind>{FileKind::Image, FileKind::Video}));
  EXPECT_EQ(query.modified, ModifiedWithin::Week);  // the narrowest
  EXPECT_EQ(query.sizes, (std::vector<SizeFilter>{{SizeComparison::Greater, 10u << 20},
                                                  {SizeComparison::AtMost, 1536}}));
  EXPECT_EQ(query.contentPatterns, Texts{"foo\\(\\d+"});
  EXPECT_FALSE(query.matchesNames());
  EXPECT_TRUE(query.needsFileFacts());
}

TEST(ParseQuery, FilterAloneIsAQuery) {
  const Query query = parseQuery("ext:pdf modified:today");
  EXPECT_TRUE(query.words.empty());
  EXPECT_FALSE(query.empty());
  EXPECT_FALSE(query.searchesContent());
  EXPECT_TRUE(query.matchesNames());
}

TEST(ParseQuery, QuotedFilterValues) {
  const Query query = parseQuery("in:\"My Papers\" re:\"a b\" x");
  EXPECT_EQ(query.folderWords, Texts{"my papers"});
  EXPECT_EQ(query.contentPatterns, Texts{"a b"});
  EXPECT_EQ(textsOf(query.words), Texts{"x"});
}

// Whatever the filters do not take is searched as the text typed.
TEST(ParseQuery, UnknownKeysAndValuesArePlainWords) {
  const std::pair<std::string, std::string> cases[] = {
      {"note:todo", "note:todo"},
      {"http://example.org", "http://example.org"},
      {"ext:", "ext:"},
      {"ext:.", "ext:."},
      {"type:spreadsheet", "type:spreadsheet"},
      {"type:image,nonsense", "type:image,nonsense"},
      {"modified:someday", "modified:someday"},
      {"size:big", "size:big"},
      {"size:>10X", "size:>10X"},
      {"size:>", "size:>"},
      {"re:", "re:"},
      {"in:", "in:"},
      {"\"ext:pdf\"", "ext:pdf"},
      {"-ext:pdf", "ext:pdf"},  // excluded, as text
  };
  for (const auto& [typed, text] : cases) {
    const Query query = parseQuery(typed);
    const std::vector<QueryWord>& words = typed.starts_with('-') ? query.excluded : query.words;
    EXPECT_EQ(textsOf(words), Texts{text}) << typed;
    EXPECT_TRUE(query.extensions.empty() && query.kinds.empty() && !query.modified &&
                query.sizes.empty() && query.contentPatterns.empty() && query.folderWords.empty())
        << typed;
  }
}

TEST(ParseQuery, SizeUnitsAndComparisons) {
  const std::pair<std::string, SizeFilter> cases[] = {
      {"size:100", {SizeComparison::AtLeast, 100}},
      {"size:>=2KB", {SizeComparison::AtLeast, 2048}},
      {"size:<1MiB", {SizeComparison::Less, 1u << 20}},
      {"size:=0", {SizeComparison::Equal, 0}},
      {"size:1.5G", {SizeComparison::AtLeast, 3u << 29}},
      {"size:2t", {SizeComparison::AtLeast, std::uint64_t{2} << 40}},
  };
  for (const auto& [typed, filter] : cases) {
    EXPECT_EQ(parseQuery(typed).sizes, std::vector<SizeFilter>{filter}) << typed;
  }
  EXPECT_TRUE(parseQuery("size:99999999999T").sizes.empty());
}

}  // namespace
}  // namespace lintrove
