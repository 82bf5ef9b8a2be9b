#include "platform/linux/gtk_main_queue.h"

#include <utility>

namespace lintrove {

bool MainThreadQueue::post(std::function<void()> work) {
  const std::lock_guard lock(mutex_);
  if (closed_) return false;  // `work` goes as the call ends, after the lock
  pending_.push_back(std::move(work));
  // One source drains the whole queue, which keeps the order exact. Always
  // deferred, even when posted from the main thread itself.
  if (source_ == 0) source_ = g_idle_add_full(G_PRIORITY_DEFAULT, &runPending, this, nullptr);
  return true;
}

void MainThreadQueue::close() {
  std::deque<std::function<void()>> dropped;
  {
    const std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(pending_);
    if (source_ != 0) g_source_remove(std::exchange(source_, 0));
  }
}

int MainThreadQueue::runPending(void* self) {
  auto* queue = static_cast<MainThreadQueue*>(self);
  std::deque<std::function<void()>> batch;
  {
    const std::lock_guard lock(queue->mutex_);
    batch.swap(queue->pending_);
    queue->source_ = 0;
  }
  for (auto& work : batch) work();
  return G_SOURCE_REMOVE;
}

}  // namespace lintrove
