#include "core/desktop_exec.h"

#include <gtest/gtest.h>

namespace lintrove {
namespace {

TEST(DesktopExec, QuotesOnlyWhatTheFormatReserves) {
  const struct {
    std::string argument;
    std::string expected;
  } cases[] = {
      {"/usr/lib/lintrove/lintrove", "/usr/lib/lintrove/lintrove"},
      {"--hide", "--hide"},
      {"/home/ann/My Apps/lintrove", "\"/home/ann/My Apps/lintrove\""},
      {"/opt/a\"b`c$d\\e", "\"/opt/a\\\"b\\`c\\$d\\\\e\""},
      {"/opt/it's", "\"/opt/it's\""},
      {"/opt/100%/lintrove", "/opt/100%%/lintrove"},
      {"/opt/%u here", "\"/opt/%%u here\""},
      {"", "\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(desktopExecArgument(c.argument), c.expected) << c.argument;
}

TEST(DesktopExec, JoinsArgumentsWithSpaces) {
  EXPECT_EQ(desktopExecLine({"/a b/lintrove", "--hide"}), "\"/a b/lintrove\" --hide");
}

}  // namespace
}  // namespace lintrove
