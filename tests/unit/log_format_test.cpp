#include "core/log_format.h"

#include <gtest/gtest.h>

#include <string>

namespace lintrove {
namespace {

TEST(Quote, Table) {
  using namespace std::string_literals;
  const std::pair<std::string, std::string> cases[] = {
      {"", R"("")"},
      {"config", R"("config")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {R"(C:\dir)", R"("C:\\dir")"},
      {"a\nb\tc\rd", R"("a\nb\tc\rd")"},
      {"\a\b\f\v", R"("\a\b\f\v")"},
      {"nul\0x"s, R"("nul\x00x")"},
      {"\x1b[0m\x7f", R"("\x1b[0m\x7f")"},
      {"caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x98\x80\""},
      {"bad\xff\xfe", R"("bad\xff\xfe")"},
      {"cut\xe6\x97", R"("cut\xe6\x97")"},      // truncated sequence: each byte escaped
      {"\xc0\xaf", R"("\xc0\xaf")"},            // overlong form
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},    // encoded surrogate
      {"nb\xc2\xa0sp", R"("nb\u00a0sp")"},      // no-break space is not printable
      {"\xc2\x85", R"("\u0085")"},              // C1 control
      {"zw\xe2\x80\x8bj", R"("zw\u200bj")"},    // format character
      {"\xf3\xa0\x80\x81", R"("\U000e0001")"},  // tag character (format, astral)
      {"\xf4\x8f\xbf\xbf", R"("\U0010ffff")"},  // noncharacter
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(quote(text), expected) << expected;
}

TEST(Quote, CutsLongTextsAfterOneKibibyteNotingTheLength) {
  const std::string exact(kQuotedTextLimit, 'q');
  EXPECT_EQ(quote(exact), "\"" + exact + "\"");
  EXPECT_EQ(quote(exact + "q"), "\"" + exact + "\"... (1025 bytes)");
  // A character across the limit is left out whole, not split into escapes.
  const std::string beforeE(kQuotedTextLimit - 1, 'q');
  EXPECT_EQ(quote(beforeE + "\xc3\xa9tail"), "\"" + beforeE + "\"... (1029 bytes)");
  EXPECT_EQ(quote(std::string(5'000'000, '\n')).size(), 2 * kQuotedTextLimit + 2 + 19);
}

TEST(Clipped, KeepsShortTextsAndCutsLongOnes) {
  EXPECT_EQ(clipped("", 4), "");
  EXPECT_EQ(clipped("abcd", 4), "abcd");
  EXPECT_EQ(clipped("abcde", 4), "abcd... (5 bytes)");
  EXPECT_EQ(clipped("ab\xe6\x97\xa5", 4), "ab... (5 bytes)");
}

}  // namespace
}  // namespace lintrove
