#pragma once
// The physical keys that chords may name. Names denote key positions, never the
// characters a layout puts on them, so "f" stays the key where F sits on a US
// keyboard under any layout.
#include <span>
#include <string_view>

namespace lintrove {

struct KeyPosition {
  std::string_view name;     // the name chords use
  std::string_view xkbName;  // XKB key position name, looked up in the live keymap
  int evdevKeyCode;          // X keycode under the evdev rules, when the keymap has no such name
};

std::span<const KeyPosition> knownKeyPositions();

// nullptr when no key has that name.
const KeyPosition* findKeyPosition(std::string_view name);

}  // namespace lintrove
