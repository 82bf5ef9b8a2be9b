#pragma once
// Work handed to the GTK main thread from any thread, run there in the order
// in which it was posted; the poster never waits.
#include <glib.h>

#include <deque>
#include <functional>
#include <mutex>

namespace lintrove {

class MainThreadQueue {
 public:
  MainThreadQueue() = default;
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;
  ~MainThreadQueue() { close(); }

  // Queues `work`; once the queue is closed, drops it and gives false.
  bool post(std::function<void()> work);

  // At quit, on the main thread: what is queued is dropped unrun, and so is
  // whatever is posted from now on.
  void close();

 private:
  static int runPending(void* self);

  std::mutex mutex_;
  std::deque<std::function<void()>> pending_;
  guint source_ = 0;  // the idle source due to run the queue; 0 while none is
  bool closed_ = false;
};

}  // namespace lintrove
