#include "core/case_fold.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/unicode_text.h"
#include "platform/child_process.h"
#include "scratch_dir.h"

namespace lintrove {
namespace {

using testing::ScratchDir;

std::string utf8(char32_t c) {
  std::string out;
  appendUtf8(out, c);
  return out;
}

std::string folded(std::string_view text) {
  std::string out;
  appendFolded(text, out);
  return out;
}

TEST(CaseFold, JoinsTheCharactersTheToolPairs) {
  // Each row: characters that must fold alike.
  const std::vector<std::u32string> classes = {
      U"kK\u212A",            // Kelvin sign
      U"sS\u017F",            // long s
      U"\u00DF\u1E9E",        // ß, capital sharp s
      U"\u03C3\u03C2\u03A3",  // σ, final ς, Σ
      U"\u03B8\u03D1\u03F4",  // θ, ϑ, ϴ
      U"\u00E5\u00C5\u212B",  // å, Å, Angstrom sign
      U"\u00B5\u03BC\u039C",  // micro sign, μ, Μ
      U"\u01C4\u01C5\u01C6",  // Ǆ, ǅ, ǆ
      U"iI\u0130\u0131",      // the Turkic i's join the plain ones: coarser, never finer
      U"\u13A0\uAB70",        // Cherokee
  };
  for (const std::u32string& members : classes) {
    for (const char32_t c : members) {
      EXPECT_EQ(foldedCodePoint(c), foldedCodePoint(members[0]))
          << std::hex << static_cast<std::uint32_t>(c);
    }
  }
  EXPECT_NE(foldedCodePoint(U'k'), foldedCodePoint(U's'));
  EXPECT_NE(foldedCodePoint(U'\u00DF'), foldedCodePoint(U's'));  // ß is one character, not "ss"
}

TEST(CaseFold, AsciiLettersFoldToLowerCase) {
  for (char32_t c = 0; c < 0x80; ++c) {
    const char32_t expected = c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
    EXPECT_EQ(foldedCodePoint(c), expected) << static_cast<std::uint32_t>(c);
    EXPECT_EQ(folded(utf8(c)), utf8(expected));
  }
}

TEST(CaseFold, TextKeepsInvalidBytesAndFoldsTheRest) {
  EXPECT_EQ(folded("Stra\xe1\xba\x9e"
                   "E \xff\xc3(\xe2\x84\xaa"
                   "ELVIN"),
            "stra\xc3\x9f"
            "e \xff\xc3(kelvin");
  EXPECT_EQ(folded("\xce\xa3\xcf\x82"), "\xcf\x83\xcf\x83");
  EXPECT_EQ(folded(""), "");
}

// The search tool's case-insensitive match, asked of every character: no
// character may match one of another class. Classes are numbered; for each bit
// of the number one run looks for the characters whose classes have the bit
// set, another for those with it clear, and every line found must belong to a
// class on the same side. Two characters of different classes differ in some
// bit, so a pairing across classes shows in one of the runs. The tool folds a
// bracketed class as it folds a literal, and compiles one much faster than as
// many literals.
TEST(CaseFold, NoClassIsFinerThanTheTools) {
  std::map<char32_t, std::size_t> classOf;
  std::map<char32_t, std::size_t> numberOfName;
  std::string everyCharacter;
  for (char32_t c = 1; c <= 0x10FFFF; ++c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c == U'\n') continue;
    everyCharacter += utf8(c) + "\n";
    const char32_t name = foldedCodePoint(c);
    if (name == c) continue;
    const std::size_t number = numberOfName.try_emplace(name, numberOfName.size()).first->second;
    classOf[c] = number;
    classOf[name] = number;
  }
  ASSERT_GT(numberOfName.size(), 1000u);
  ScratchDir dir;
  dir.write("characters.txt", everyCharacter);

  for (std::size_t bit = 0; (std::size_t{1} << bit) < numberOfName.size(); ++bit) {
    for (const bool side : {false, true}) {
      std::string pattern = "^[";
      std::set<char32_t> looked;
      for (const auto& [c, number] : classOf) {
        if (((number >> bit) & 1) != side) continue;
        pattern += utf8(c);
        looked.insert(c);
      }
      pattern += "]$";
      const ChildRun run =
          runChild(LINTROVE_RG_PATH, {"-i", "--no-filename", "--no-line-number", "--regexp",
                                      pattern, "--", dir / "characters.txt"});
      ASSERT_FALSE(run.failure) << *run.failure << run.err.view();
      std::size_t found = 0;
      const std::string_view out = run.out.view();
      for (std::size_t at = 0; at < out.size();) {
        const std::size_t end = out.find('\n', at);
        const DecodedRune rune = decodeUtf8(out.substr(at, end - at), 0);
        const auto known = classOf.find(rune.codePoint);
        EXPECT_TRUE(known != classOf.end() && ((known->second >> bit) & 1) == side)
            << "the tool pairs U+" << std::hex << static_cast<std::uint32_t>(rune.codePoint)
            << " across classes";
        found += looked.contains(rune.codePoint);
        at = end + 1;
      }
      EXPECT_EQ(found, looked.size());
    }
  }
}

}  // namespace
}  // namespace lintrove
