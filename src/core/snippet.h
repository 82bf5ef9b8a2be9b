#pragma once
// The text a content hit shows: the part of its matching line around the
// match, short enough for one row.
#include <cstddef>
#include <string>
#include <string_view>

namespace lintrove {

// About as many characters as one row of the panel shows.
inline constexpr std::size_t kSnippetCharacters = 120;

// Which bytes of a line to show for the match that starts at byte
// `matchBegin` and spans `matchLength` bytes: at most `characters` whole
// characters (grapheme clusters) with the match inside, as much of it as fits,
// after some of the text before it. White space at either end is left out;
// where words allow, a cut falls between them. `cutBefore` and `cutAfter` say
// whether text of the line was left out there, beyond white space.
struct SnippetCut {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool cutBefore = false;
  bool cutAfter = false;
};

SnippetCut cutAroundMatch(std::string_view line, std::size_t matchBegin, std::size_t matchLength,
                          std::size_t characters = kSnippetCharacters);

// The cut's text, with an ellipsis on each side where the line was cut.
std::string snippetText(std::string_view line, const SnippetCut& cut);

}  // namespace lintrove
