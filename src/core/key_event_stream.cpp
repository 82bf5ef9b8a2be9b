#include "core/key_event_stream.h"

namespace lintrove {

bool KeyEventStream::push(const KeyEvent& event) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    pending_.push_back(event);
  }
  available_.notify_one();
  return true;
}

std::optional<KeyEvent> KeyEventStream::next() {
  std::unique_lock lock(mutex_);
  available_.wait(lock, [this] { return closed_ || !pending_.empty(); });
  if (pending_.empty()) return std::nullopt;
  KeyEvent event = pending_.front();
  pending_.pop_front();
  return event;
}

void KeyEventStream::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  available_.notify_all();
}

}  // namespace lintrove
