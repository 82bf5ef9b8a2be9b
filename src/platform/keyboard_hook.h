#pragma once
// The global keyboard hook: watches every key the user presses, whichever
// window has the focus, and runs chord callbacks. It only observes; keys are
// never grabbed or swallowed. Callbacks see the event that completed a chord
// and must not record anything about keys themselves.
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "core/chord_rule.h"
#include "core/key_event_stream.h"

namespace lintrove {

class KeyboardHook {
 public:
  virtual ~KeyboardHook() = default;

  // Registers a chord of key names (see core/key_names.h) for one event kind;
  // the slot is the number of chords registered before it. Call it before
  // start(). Throws std::invalid_argument for a name that is no known key.
  virtual void registerChord(KeyEventKind kind, const std::vector<std::string>& keyNames,
                             ChordCallback callback) = 0;

  // Starts observing on a thread of the hook's own and returns the event stream
  // at once. When observing cannot start, the reason goes to standard error and
  // the stream stays open without ever carrying an event.
  virtual std::shared_ptr<KeyEventStream> start() = 0;

  // Applies the registered chords to the stream on a dispatcher thread and
  // returns at once; the future becomes ready once the stream has ended.
  virtual std::future<void> dispatch(std::shared_ptr<KeyEventStream> events) = 0;
};

// The hook of this platform, observing the session's display.
std::unique_ptr<KeyboardHook> makeKeyboardHook();

}  // namespace lintrove
