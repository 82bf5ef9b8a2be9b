#pragma once
// The global keyboard hook: reports every key the user presses and releases,
// whichever window has the focus. It only observes; keys are never grabbed or
// swallowed. What the keys mean is the caller's to decide, and nothing about
// them may be recorded.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/key_event.h"

namespace lintrove {

class KeyboardHook {
 public:
  using KeyEvents = std::function<void(const KeyEvent&)>;

  // Stops observing; once it has returned, no event is delivered any more.
  virtual ~KeyboardHook() = default;

  // The codes that events carry for the named key positions (see
  // core/key_names.h), in the order given. Throws std::invalid_argument for a
  // name that is no known key.
  virtual std::vector<int> keyCodesOf(const std::vector<std::string>& keyNames) = 0;

  // Starts observing on a thread of the hook's own and returns at once; that
  // thread hands each event to `events`, in the order they happened. Call it
  // once. When observing cannot start, the reason goes to standard error and no
  // event ever comes.
  virtual void start(KeyEvents events) = 0;
};

// The hook of this platform, observing the session's display.
std::unique_ptr<KeyboardHook> makeKeyboardHook();

}  // namespace lintrove
