#include "core/key_names.h"

#include <array>

namespace lintrove {

namespace {

constexpr std::array kKeyPositions{
    KeyPosition{"cmd", "LWIN", 133},  KeyPosition{"rcmd", "RWIN", 134},
    KeyPosition{"shift", "LFSH", 50}, KeyPosition{"rshift", "RTSH", 62},
    KeyPosition{"f", "AC04", 41},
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
