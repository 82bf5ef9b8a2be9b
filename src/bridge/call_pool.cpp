#include "bridge/call_pool.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <system_error>
#include <utility>

namespace lintrove {

std::size_t CallPool::defaultSize() {
  return std::max<std::size_t>(6, 2 * std::thread::hardware_concurrency());
}

std::thread CallPool::startThread(std::function<void()> body) {
  return std::thread(std::move(body));
}

CallPool::CallPool(std::size_t workers, ThreadStarter starter)
    : size_(std::max<std::size_t>(1, workers)),
      starter_(starter ? std::move(starter) : ThreadStarter(startThread)) {}

CallPool::~CallPool() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

bool CallPool::submit(std::function<void()> task, RunLimit* limit) {
  std::unique_lock lock(mutex_);
  if (queue_.size() + 1 > idle_ && workers_.size() < size_) {
    try {
      workers_.push_back(starter_([this] { work(); }));
      startsRefused_ = false;
    } catch (const std::system_error& error) {
      // Too many threads in the system or for this user: the workers there
      // are take the calls in turn. Said once until a thread starts again,
      // however many calls meet the refusal meanwhile.
      if (!std::exchange(startsRefused_, true)) {
        std::cerr << "Could not start a worker thread (" << error.what() << "); "
                  << (workers_.empty() ? std::string("calls are refused")
                                       : std::to_string(workers_.size()) + " run the calls")
                  << " until one can be started\n";
      }
    }
  }
  if (workers_.empty()) return false;
  queue_.push_back({std::move(task), limit});
  lock.unlock();
  wake_.notify_one();
  return true;
}

std::deque<CallPool::Task>::iterator CallPool::nextRunnable() {
  return std::find_if(queue_.begin(), queue_.end(), [](const Task& task) {
    return task.limit == nullptr || task.limit->running < task.limit->max;
  });
}

void CallPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto next = nextRunnable();
    if (next == queue_.end()) {
      if (ending_ && queue_.empty()) return;
      ++idle_;
      wake_.wait(lock);
      --idle_;
      continue;
    }
    Task task = std::move(*next);
    queue_.erase(next);
    if (task.limit != nullptr) ++task.limit->running;
    lock.unlock();
    task.run();
    task.run = nullptr;  // what the task holds goes before the next one starts
    lock.lock();
    if (task.limit != nullptr) {
      --task.limit->running;
      // A task that waited for this limit may run now, on any idle worker.
      wake_.notify_all();
    }
  }
}

}  // namespace lintrove
