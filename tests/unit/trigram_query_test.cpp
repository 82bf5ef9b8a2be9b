#include "core/trigram_query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lintrove {
namespace {

// A query's sets as text: each set's trigrams joined by spaces, sets by " | ".
std::string describe(const TrigramQuery& query) {
  std::string text;
  for (const std::vector<Trigram>& set : query.anyOf) {
    if (!text.empty()) text += " | ";
    std::string joined;
    for (const Trigram t : set) {
      if (!joined.empty()) joined += ' ';
      joined += static_cast<char>(t >> 16);
      joined += static_cast<char>((t >> 8) & 0xFF);
      joined += static_cast<char>(t & 0xFF);
    }
    text += joined;
  }
  return text;
}

TEST(Trigrams, TheCollectorFindsEachTrigramOnceAndNoneAcrossLines) {
  const std::string texts[] = {"abcabcabc", "ab\ncd\nef", "\xc3\xa9t\xc3\xa9 \xff\x80\x7f abc",
                               std::string("a\0b\0c", 5), ""};
  TrigramCollector collector;
  for (const std::string& text : texts) {
    collector.add(text);
    std::vector<Trigram> found = collector.take();
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, trigramsOf(text));
  }
  EXPECT_EQ(trigramsOf("ab\ncd\nef"), std::vector<Trigram>{});
  EXPECT_EQ(trigramsOf("abcab"),
            (std::vector<Trigram>{trigramOf('a', 'b', 'c'), trigramOf('b', 'c', 'a'),
                                  trigramOf('c', 'a', 'b')}));
}

TEST(TrigramQuery, LiteralsRequireTheirFoldedTrigrams) {
  const std::pair<std::string, std::string> cases[] = {
      {"Config", "con fig nfi onf"},
      {"ab", ""},  // too short to narrow
      {"a.b", "a.b"},
      {"K\xe2\x84\xaa"
       "a",
       "kka"},  // the Kelvin sign folds to k
      {"foo(", "foo oo("},
      {"a b", "a b"},
  };
  for (const auto& [literal, expected] : cases) {
    EXPECT_EQ(describe(literalTrigrams(literal)), expected) << literal;
  }
}

TEST(TrigramQuery, RegexRequiresItsLiteralRunsOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"config", "con fig nfi onf"},
      {"a.b", ""},
      {".*", ""},
      {"foo.*bar", "bar foo"},
      {"colou?r", "col olo"},  // the optional u ends the run before it
      {"abcd*", "abc"},
      {"abcd*?xyz", "abc xyz"},
      {"abcd+efg", "abc bcd efg"},  // one d is required
      {"abcd{0,2}", "abc"},
      {"abcd{2}e", "abc bcd"},
      {"foo|bar", "foo | bar"},
      {"foo|b", ""},  // one alternative narrows nothing
      {"(foo)bar", "bar"},
      {"(?:a|b)cde", "cde"},
      {"[abc]def", "def"},
      {"[]x]def", "def"},
      {"[[:alpha:]]def", "def"},
      {"\\.conf", ".co con onf"},
      {"a\\|bcd", "a|b bcd |bc"},
      {"\\x41bcd", "bcd"},
      {"\\x{41}bcd", "bcd"},
      {"\\u0041bcd", "bcd"},
      {"\\p{Greek}abc", "abc"},
      {"\\pLabc", "abc"},
      {"\\bword\\b", "ord wor"},
      {"(?i)hello", "ell hel llo"},
      {"(?-i)HeLLo", "ell hel llo"},
      {"(?x)hello", ""},  // spaces and # would mean something else
      {"(?-u:\\xff)abc", ""},
      {"\\Qabc", ""},  // an escape it does not know
      {"x{", ""},
      {"[abc", ""},
      {"ab)c", ""},
      {"", ""},
  };
  for (const auto& [pattern, expected] : cases) {
    EXPECT_EQ(describe(regexTrigrams(pattern)), expected) << pattern;
  }
}

TEST(TrigramQuery, CombinesQueries) {
  const TrigramQuery foo = literalTrigrams("foo");
  const TrigramQuery bar = literalTrigrams("bar");
  const TrigramQuery none = literalTrigrams("x");
  EXPECT_EQ(describe(bothOf(foo, bar)), "bar foo");
  EXPECT_EQ(describe(bothOf(foo, none)), "foo");
  EXPECT_EQ(describe(eitherOf(foo, bar)), "foo | bar");
  EXPECT_EQ(describe(eitherOf(foo, none)), "");
  EXPECT_EQ(describe(bothOf(regexTrigrams("foo|bar"), literalTrigrams("baz"))),
            "baz foo | bar baz");
}

}  // namespace
}  // namespace lintrove
