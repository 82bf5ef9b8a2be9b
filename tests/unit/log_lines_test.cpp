#include "core/log_lines.h"

#include <gtest/gtest.h>

namespace lintrove {
namespace {

TEST(LogLine, FillsTheMarksInOrderAndNeverTheValues) {
  EXPECT_EQ(logLine(kSearchCalledIn, {R"("q")", R"("/h")"}), R"(Search called: "q", folder="/h")");
  EXPECT_EQ(logLine(kSearchCalled, {R"("{}")"}), R"(Search called: "{}")");
  EXPECT_EQ(logLine(kStartupCalled, {}), "startup called");
  EXPECT_EQ(logLine("a {} b {}", {"1"}), "a 1 b {}");
  EXPECT_EQ(logPrefix(kIndexBuilt), "index built: ");
  EXPECT_EQ(logPrefix(kHotkeyTriggered), kHotkeyTriggered);
}

}  // namespace
}  // namespace lintrove
