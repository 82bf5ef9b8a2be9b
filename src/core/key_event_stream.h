#pragma once
// The channel between a keyboard hook's observing thread and its dispatcher:
// any number of producers, one consumer, and an end that the consumer sees
// once everything pushed before it has been taken.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "core/key_event.h"

namespace lintrove {

class KeyEventStream {
 public:
  // False when the stream has already ended; the event is then dropped.
  bool push(const KeyEvent& event);

  // Blocks until an event is available; std::nullopt once the stream has
  // ended and every earlier event has been taken.
  std::optional<KeyEvent> next();

  // Ends the stream. Idempotent.
  void close();

 private:
  std::mutex mutex_;
  std::condition_variable available_;
  std::deque<KeyEvent> pending_;
  bool closed_ = false;
};

}  // namespace lintrove
