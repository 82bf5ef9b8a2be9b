#include <gtest/gtest.h>

#include "core/key_names.h"

namespace lintrove {
namespace {

TEST(KeyNames, NamePhysicalKeysByPosition) {
  struct Expected {
    const char* name;
    const char* xkb;
    int evdev;
  };
  const Expected table[] = {
      {"cmd", "LWIN", 133},   {"rcmd", "RWIN", 134}, {"shift", "LFSH", 50},
      {"rshift", "RTSH", 62}, {"f", "AC04", 41},
  };
  for (const Expected& want : table) {
    const KeyPosition* key = findKeyPosition(want.name);
    ASSERT_NE(key, nullptr) << want.name;
    EXPECT_EQ(key->xkbName, want.xkb) << want.name;
    EXPECT_EQ(key->evdevKeyCode, want.evdev) << want.name;
  }
  EXPECT_EQ(knownKeyPositions().size(), std::size(table));
}

TEST(KeyNames, UnknownAndCaseVariantNamesAreNotKeys) {
  for (const char* name : {"", "F", "Cmd", "super", "g"}) {
    EXPECT_EQ(findKeyPosition(name), nullptr) << name;
  }
}

}  // namespace
}  // namespace lintrove
