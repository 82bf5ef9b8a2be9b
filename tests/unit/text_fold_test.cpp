#include "core/text_fold.h"

#include <gtest/gtest.h>

#include <string>

namespace lintrove {
namespace {

TEST(Fold, CaseAndAccentsOfLatinGreekCyrillic) {
  const std::pair<std::string, std::string> cases[] = {
      {"README.Md", "readme.md"},
      {"Caf\xc3\xa9", "cafe"},                       // Café
      {"R\xc3\xa9sum\xc3\xa9", "resume"},            // Résumé
      {"J\xc3\xb6rg", "jorg"},                       // Jörg
      {"\xc3\xa8\xc3\xaa\xc3\xab\xc3\x89", "eeee"},  // èêëÉ
      {"\xc3\x98re \xc3\xb8l", "ore ol"},            // Øre øl
      {"Stra\xc3\x9f"
       "e \xe1\xba\x9e",
       "strasse ss"},  // Straße ẞ
      {"\xc5\x81\xc3\xb3"
       "d\xc5\xba",
       "lodz"},                                      // Łódź
      {"\xc3\x86sop \xc5\x92uvre", "aesop oeuvre"},  // Æsop Œuvre
      {"\xc4\xb0stanbul \xc4\xb1", "istanbul i"},    // İstanbul ı
      {"e\xcc\x81t\xc3\xa9", "ete"},                 // e + U+0301, then é
      {"\xce\x86\xce\xbb\xcf\x86\xce\xb1", "\xce\xb1\xce\xbb\xcf\x86\xce\xb1"},  // Άλφα
      {"\xd0\x81\xd0\xb6", "\xd0\xb5\xd0\xb6"},  // Ёж becomes еж
      {"\xef\xac\x81le", "file"},                // the ligature ﬁ
      {"A\xffZ", "a\xef\xbf\xbdz"},              // a stray byte: U+FFFD
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(folded(text), expected) << text;
}

TEST(Fold, KeepsMarksAndSyllablesThatCarryMeaning) {
  const std::string cases[] = {
      "\xe3\x81\x8c",              // が: kana voicing stays
      "\xed\x95\x9c",              // 한: a Hangul syllable is not split into letters
      "\xe0\xa4\x95\xe0\xa4\xbf",  // कि: an Indic vowel sign stays
  };
  for (const std::string& text : cases) EXPECT_EQ(folded(text), text) << text;
}

// Each match in the folded text maps back to whole characters of the original.
TEST(Fold, FoldedRangesMapBackToTheOriginalCharacters) {
  struct Case {
    std::string text;
    std::string needle;
    std::string original;  // what the range covers in `text`
  };
  const Case cases[] = {
      {"Caf\xc3\xa9 Noir", "fe n", "f\xc3\xa9 N"},
      {"Stra\xc3\x9f"
       "e",
       "as", "a\xc3\x9f"},  // half of "ss" is the whole ß
      {"Stra\xc3\x9f"
       "e",
       "sse",
       "\xc3\x9f"
       "e"},
      {"Jo\xcc\x88rg", "o", "o\xcc\x88"},  // the dropped mark goes with its letter
      {"\xc3\x86sop", "ae", "\xc3\x86"},
      {"x\xc4\xb0y", "iy", "\xc4\xb0y"},
      {"plain", "lai", "lai"},
  };
  for (const Case& c : cases) {
    const FoldedText fold = foldWithOrigins(c.text);
    EXPECT_EQ(fold.text, folded(c.text));
    const std::size_t at = fold.text.find(c.needle);
    ASSERT_NE(at, std::string::npos) << c.text;
    const auto [begin, end] = fold.originalRange(at, at + c.needle.size());
    EXPECT_EQ(c.text.substr(begin, end - begin), c.original) << c.text;
  }
}

}  // namespace
}  // namespace lintrove
