#pragma once
// Key events as every keyboard hook backend reports them.

namespace lintrove {

enum class KeyEventKind {
  Pressed,   // a key went down, auto-repeats and modifier keys included
  Released,  // a key went up
};

struct KeyEvent {
  KeyEventKind kind = KeyEventKind::Pressed;
  int keyCode = 0;  // the backend's own code for the physical key
};

}  // namespace lintrove
