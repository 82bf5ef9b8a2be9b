#include "core/unicode_text.h"

#include <gtest/gtest.h>

#include <string>

namespace lintrove {
namespace {

TEST(TrimSpace, RemovesUnicodeWhiteSpaceAtBothEnds) {
  const std::pair<std::string, std::string> cases[] = {
      {"  config \t\n", "config"},
      {"\xe3\x80\x80wide\xe2\x80\x83", "wide"},  // ideographic space, em space
      {"\xc2\xa0\xc2\x85x\r\v\f", "x"},          // no-break space, next line
      {" a b ", "a b"},
      {" \t ", ""},
      {"\xff ", "\xff"},  // a stray byte is not white space
      {" \xe2\x80", "\xe2\x80"},
      {"\xe2\x80\x8b", "\xe2\x80\x8b"},  // zero-width space is not white space
  };
  for (const auto& [text, trimmed] : cases) EXPECT_EQ(trimSpace(text), trimmed) << text;
}

}  // namespace
}  // namespace lintrove
