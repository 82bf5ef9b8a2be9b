#include "core/snippet.h"

#include <gtest/gtest.h>

#include <string>

#include "core/unicode_text.h"

namespace lintrove {
namespace {

const std::string kEllipsis = "\xE2\x80\xA6";

// The snippet for the first occurrence of `match` in `line`.
std::string snippetFor(const std::string& line, const std::string& match,
                       std::size_t characters = kSnippetCharacters) {
  const std::size_t at = line.find(match);
  EXPECT_NE(at, std::string::npos) << match;
  return snippetText(line, cutAroundMatch(line, at, match.size(), characters));
}

std::size_t codePoints(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += decodeUtf8(text, at).length) ++count;
  return count;
}

std::string words(int count, const std::string& word = "lorem") {
  std::string text;
  for (int index = 0; index < count; ++index) text += (index ? " " : "") + word;
  return text;
}

TEST(Snippet, ShortLineIsShownWholeWithoutItsOuterWhiteSpace) {
  EXPECT_EQ(snippetFor("\t\t  total = budget(2024);  \r", "budget"), "total = budget(2024);");
  EXPECT_EQ(snippetFor(std::string(120, 'x') + "budget", "budget", 126),
            std::string(120, 'x') + "budget");
}

TEST(Snippet, LongLineIsCutAroundTheMatchAtWordsWithEllipses) {
  const std::string before = words(40);  // 239 characters
  const std::string after = words(40, "ipsum");
  struct Case {
    std::string line;
    bool cutBefore;
    bool cutAfter;
  };
  const Case cases[] = {
      {"budget " + after, false, true},                         // match at the start
      {before + " budget " + after, true, true},                // in the middle
      {before + " budget", true, false},                        // at the end
      {before + " budget.", true, false},                       // at the end, before punctuation
      {before + " budget" + std::string(5, ' '), true, false},  // before trailing white space
  };
  for (const Case& test : cases) {
    const std::string snippet = snippetFor(test.line, "budget");
    SCOPED_TRACE(snippet);
    EXPECT_NE(snippet.find("budget"), std::string::npos);
    EXPECT_EQ(snippet.starts_with(kEllipsis), test.cutBefore);
    EXPECT_EQ(snippet.ends_with(kEllipsis), test.cutAfter);
    EXPECT_LE(codePoints(snippet), kSnippetCharacters + 2);
    EXPECT_GE(codePoints(snippet), kSnippetCharacters - 2 * 12);
    // Every cut falls between words: no word is shown in part.
    std::string inner = snippet;
    if (test.cutBefore) inner.erase(0, kEllipsis.size());
    if (test.cutAfter) inner.erase(inner.size() - kEllipsis.size());
    EXPECT_NE(inner.front(), ' ');
    EXPECT_NE(inner.back(), ' ');
    EXPECT_TRUE(inner.starts_with("lorem") || inner.starts_with("budget")) << inner;
    EXPECT_TRUE(inner.ends_with("ipsum") || inner.ends_with("budget") || inner.ends_with("budget."))
        << inner;
  }
}

TEST(Snippet, TheMatchGivenIsTheOneShownAmongSeveral) {
  const std::string line = "budget " + words(60) + " budget " + words(60, "ipsum") + " budget";
  const std::size_t second = line.find("budget", 1);
  const std::string snippet = snippetText(line, cutAroundMatch(line, second, 6));
  EXPECT_NE(snippet.find("lorem budget ipsum"), std::string::npos) << snippet;
  EXPECT_TRUE(snippet.starts_with(kEllipsis) && snippet.ends_with(kEllipsis)) << snippet;
}

TEST(Snippet, CutsFallBetweenCharactersOfMultiByteText) {
  // Japanese has no spaces: the cut falls between characters, never inside one.
  std::string japanese;
  for (int index = 0; index < 100; ++index) japanese += "\xE6\x97\xA5\xE6\x9C\xAC";  // 日本
  const std::string line = japanese + "\xE4\xBA\x88\xE7\xAE\x97" + japanese;         // 予算
  const std::string snippet = snippetFor(line, "\xE4\xBA\x88\xE7\xAE\x97");
  EXPECT_EQ(codePoints(snippet), kSnippetCharacters + 2) << snippet;
  for (std::size_t at = 0; at < snippet.size();) {
    const DecodedRune rune = decodeUtf8(snippet, at);
    ASSERT_TRUE(rune.valid) << "cut inside a character at byte " << at;
    at += rune.length;
  }

  // A letter with its combining accent, or a flag of two code points, is one character.
  const std::string accented = "e\xCC\x81";                     // e + combining acute
  const std::string flag = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";  // regional indicators F R
  for (const std::string& unit : {accented, flag}) {
    std::string around;
    for (int index = 0; index < 200; ++index) around += unit;
    const std::string text = around + "budget" + around;
    const std::string cut = snippetFor(text, "budget");
    std::string inner = cut.substr(kEllipsis.size(), cut.size() - 2 * kEllipsis.size());
    const std::size_t match = inner.find("budget");
    EXPECT_EQ(match % unit.size(), 0u) << "a character split before the match";
    EXPECT_EQ((inner.size() - match - 6) % unit.size(), 0u) << "a character split after it";
  }
}

TEST(Snippet, OffsetsCountTheLeadingWhiteSpaceOfTheLine) {
  // The tool reports where the match starts in the whole line, leading tabs included.
  const std::string line = "\t\t\t" + words(50) + " budget " + words(50);
  const SnippetCut cut = cutAroundMatch(line, line.find("budget"), 6);
  EXPECT_NE(line.substr(cut.begin, cut.end - cut.begin).find("budget"), std::string::npos);
  EXPECT_TRUE(cut.cutBefore && cut.cutAfter);
}

TEST(Snippet, AMatchLongerThanTheSnippetStartsIt) {
  const std::string match(200, 'q');
  const std::string line = words(30) + " " + match + " " + words(30);
  const std::string snippet = snippetFor(line, match);
  EXPECT_TRUE(snippet.starts_with(kEllipsis + "qqq")) << snippet;
}

TEST(Snippet, BytesThatAreNotUtf8CountAsOneCharacterEach) {
  const std::string line = std::string(150, '\xff') + " budget " + std::string(150, '\xfe');
  const std::string snippet = snippetFor(line, "budget");
  EXPECT_NE(snippet.find("budget"), std::string::npos);
  EXPECT_LE(snippet.size(), kSnippetCharacters + 2 * kEllipsis.size());
}

}  // namespace
}  // namespace lintrove
