#pragma once
// A thread of its own that runs the tasks handed to it one at a time, in the
// order they came, while whoever hands them in goes on at once. It sleeps
// while it has nothing to do.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace lintrove {

class SerialWorker {
 public:
  SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;
  // Runs the tasks handed in already, then ends the thread.
  ~SerialWorker();

  // Queues `task`, which must not throw. From any thread.
  void post(std::function<void()> task);

 private:
  void run(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any pending_;
  std::deque<std::function<void()>> tasks_;
  std::jthread thread_;  // last: it starts once everything above exists
};

}  // namespace lintrove
