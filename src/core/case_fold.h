#pragma once
// Case folding for the content index: two characters that the search tool's
// case-insensitive match may pair fold to the same character. The tool pairs
// the characters of one simple case-folding class (k, K and the Kelvin sign
// K; s, S and long s ſ; ß and ẞ; σ, ς and Σ); the classes here join every
// character with its simple lower, upper, title and folded forms, the Turkic
// ones included, so each is one of the tool's classes or a union of several.
// A coarser class only lets the index narrow a little less.
#include <string>
#include <string_view>

namespace lintrove {

// The one character that stands for `codePoint`'s class.
char32_t foldedCodePoint(char32_t codePoint);

// Appends `text` with every character folded. Bytes that are not valid UTF-8
// are kept as they are: the tool matches them only as themselves.
void appendFolded(std::string_view text, std::string& out);

}  // namespace lintrove
