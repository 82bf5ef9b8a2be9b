#include <gtest/gtest.h>

#include "core/key_names.h"

namespace lintrove {
namespace {

TEST(KeyNames, NamePhysicalKeysByPosition) {
  struct Expected {
    const char* name;
    const char* xkb;
    int evdev;
    int mac;
  };
  const Expected table[] = {
      {"cmd", "LWIN", 133, 0x37},   {"rcmd", "RWIN", 134, 0x36}, {"shift", "LFSH", 50, 0x38},
      {"rshift", "RTSH", 62, 0x3C}, {"f", "AC04", 41, 0x03},
  };
  for (const Expected& want : table) {
    const KeyPosition* key = findKeyPosition(want.name);
    ASSERT_NE(key, nullptr) << want.name;
    EXPECT_EQ(key->xkbName, want.xkb) << want.name;
    EXPECT_EQ(key->evdevKeyCode, want.evdev) << want.name;
    EXPECT_EQ(key->macVirtualKeyCode, want.mac) << want.name;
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
