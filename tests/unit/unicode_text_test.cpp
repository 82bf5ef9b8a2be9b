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

TEST(ToLower, SimpleMappingAndReplacement) {
  const std::pair<std::string, std::string> cases[] = {
      {"README.Md", "readme.md"},
      {"\xc3\x89T\xc3\x89", "\xc3\xa9t\xc3\xa9"},  // ÉTÉ
      {"\xce\xa3\xce\x91", "\xcf\x83\xce\xb1"},    // ΣΑ, no final-sigma rule
      {"\xc4\xb0", "i"},                           // İ maps to plain i
      {"\xe1\xba\x9e", "\xc3\x9f"},                // ẞ to ß
      {"A\xffZ", "a\xef\xbf\xbdz"},                // a stray byte becomes U+FFFD
  };
  std::string lowered;
  for (const auto& [text, expected] : cases) {
    toLowerInto(text, lowered);
    EXPECT_EQ(lowered, expected) << text;
  }
}

}  // namespace
}  // namespace lintrove
