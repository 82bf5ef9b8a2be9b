#pragma once
// Work handed to the GTK main thread from any thread, run there in the order
// in which it was posted; the poster never waits.
#include <deque>
#include <functional>
#include <mutex>

namespace lintrove {

class MainThreadQueue {
 public:
  void post(std::function<void()> work);

 private:
  static int runPending(void* self);

  std::mutex mutex_;
  std::deque<std::function<void()>> pending_;
  bool scheduled_ = false;
};

}  // namespace lintrove
