#pragma once
// A fixed number of worker threads that run calls in the order they came; the
// rest wait in a queue. Workers are started as work needs them; when the
// system refuses a thread, the pool makes do with those it has.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lintrove {

class CallPool {
 public:
  // Bounds how many tasks that share it run at once; those past the bound wait
  // in the queue without holding a worker. Guarded by the pool.
  struct RunLimit {
    std::size_t max = 1;
    std::size_t running = 0;
  };

  using ThreadStarter = std::function<std::thread(std::function<void()>)>;

  // About two workers a core, at least six: calls mostly wait on child
  // processes, dialogs and the disk rather than compute, and a bounded method
  // (a few searches at once) must leave workers for the others.
  static std::size_t defaultSize();

  // `starter` starts one thread (a test may refuse); empty, a std::thread.
  explicit CallPool(std::size_t workers = defaultSize(), ThreadStarter starter = {});
  CallPool(const CallPool&) = delete;
  CallPool& operator=(const CallPool&) = delete;
  // Runs what is queued, then joins the workers.
  ~CallPool();

  // Queues `task` (which must not throw), within `limit` when given (which must
  // outlive the pool). False when no worker exists and none can be started:
  // then the task is not queued.
  bool submit(std::function<void()> task, RunLimit* limit = nullptr);

 private:
  struct Task {
    std::function<void()> run;
    RunLimit* limit;
  };

  static std::thread startThread(std::function<void()> body);
  void work();
  std::deque<Task>::iterator nextRunnable();

  const std::size_t size_;
  const ThreadStarter starter_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> queue_;
  std::vector<std::thread> workers_;
  std::size_t idle_ = 0;
  bool ending_ = false;
  bool startsRefused_ = false;  // the last thread start was refused
};

}  // namespace lintrove
