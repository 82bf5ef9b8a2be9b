#include "core/serial_worker.h"

#include <utility>

namespace lintrove {

SerialWorker::SerialWorker() : thread_([this](std::stop_token stop) { run(stop); }) {}

SerialWorker::~SerialWorker() {
  thread_.request_stop();
  thread_.join();
}

void SerialWorker::post(std::function<void()> task) {
  {
    const std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  pending_.notify_one();
}

void SerialWorker::run(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (true) {
    pending_.wait(lock, stop, [this] { return !tasks_.empty(); });
    if (tasks_.empty()) return;  // stopped with nothing left to do
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // what it holds goes before the next task starts
    lock.lock();
  }
}

}  // namespace lintrove
