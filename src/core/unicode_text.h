#pragma once
// The few Unicode operations the search and the log need, on UTF-8 text that
// may be malformed (file names and tool output are arbitrary bytes).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lintrove {

// One decoded code point and how many bytes it took. An invalid or truncated
// sequence decodes as one byte with valid == false.
struct DecodedRune {
  char32_t codePoint;
  std::size_t length;
  bool valid;
};

DecodedRune decodeUtf8(std::string_view text, std::size_t at);

void appendUtf8(std::string& out, char32_t codePoint);

bool isUnicodeSpace(char32_t codePoint);

// Printable: letters, marks, numbers, punctuation, symbols and the ASCII space.
bool isPrintable(char32_t codePoint);

// Leading and trailing Unicode white space removed.
std::string_view trimSpace(std::string_view text);

}  // namespace lintrove
