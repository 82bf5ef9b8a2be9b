#include "platform/linux/gtk_main_queue.h"

#include <glib.h>

#include <utility>

namespace lintrove {

void MainThreadQueue::post(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(work));
  // One source drains the whole queue, which keeps the order exact. Always
  // deferred, even when posted from the main thread itself.
  if (!scheduled_) {
    scheduled_ = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, &MainThreadQueue::runPending, this, nullptr);
  }
}

int MainThreadQueue::runPending(void* self) {
  auto* queue = static_cast<MainThreadQueue*>(self);
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(queue->mutex_);
    batch.swap(queue->pending_);
    queue->scheduled_ = false;
  }
  for (auto& work : batch) work();
  return G_SOURCE_REMOVE;
}

}  // namespace lintrove
