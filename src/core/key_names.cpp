#include "core/key_names.h"

#include <array>

namespace lintrove {

namespace {

constexpr std::array kKeyPositions{
    KeyPosition{"cmd", "LWIN", 133, 0x37},  KeyPosition{"rcmd", "RWIN", 134, 0x36},
    KeyPosition{"shift", "LFSH", 50, 0x38}, KeyPosition{"rshift", "RTSH", 62, 0x3C},
    KeyPosition{"f", "AC04", 41, 0x03},
};

}  // namespace

std::span<const KeyPosition> knownKeyPositions() { return kKeyPositions; }

const KeyPosition* findKeyPosition(std::string_view name) {
  for (const KeyPosition& key : kKeyPositions) {
    if (key.name == name) return &key;
  }
  return nullptr;
}

}  // namespace lintrove
