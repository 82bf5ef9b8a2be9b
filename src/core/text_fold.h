#pragma once
// Folding for matching: a query word matches a name when its folded form is
// part of the name's folded form. Folding maps case the full way ("ß" and
// "ẞ" become "ss"), drops the accents of Latin, Greek and Cyrillic letters
// (canonical decomposition, then the combining marks U+0300-U+036F go: "é" is
// "e", "й" is "и") and gives the few letters with a stroke or ligature that
// have no decomposition their plain form ("ø" is "o", "ł" is "l", "æ" is
// "ae"). Marks of other scripts carry meaning (kana voicing, Indic vowel
// signs) and stay; so do Hangul syllables, whose decomposition into letters
// would let one syllable match across two. Bytes that are not UTF-8 become
// U+FFFD.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lintrove {

// Writes the folded form of `text` into `out`, replacing its contents, so a
// caller folding many short texts can reuse one buffer. ASCII text folds to
// its ASCII lower case, byte for byte.
void foldInto(std::string_view text, std::string& out);

std::string folded(std::string_view text);

// A folded text that knows, for each of its bytes, which bytes of the
// original it came from.
struct FoldedText {
  std::string text;
  std::vector<std::uint32_t> from;  // by byte of `text`: where its character starts
  std::vector<std::uint32_t> to;    // ... and ends, marks dropped after it included

  // The original bytes that the folded bytes [begin, end) came from, whole
  // characters; {0, 0} for an empty range.
  std::pair<std::size_t, std::size_t> originalRange(std::size_t begin, std::size_t end) const {
    if (begin >= end) return {0, 0};
    return {from[begin], to[end - 1]};
  }
};

FoldedText foldWithOrigins(std::string_view text);

}  // namespace lintrove
