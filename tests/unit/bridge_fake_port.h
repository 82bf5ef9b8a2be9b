#pragma once
// A stand-in for a web view under the bridge: the test thread plays the main
// thread, and every script the bridge evaluates waits until the test answers
// it as the page would.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bridge/page_port.h"

namespace lintrove {

class FakePagePort final : public PagePort {
 public:
  struct Script {
    std::string text;
    std::function<void(bool)> done;

    // The envelope handed to the page's receiver.
    nlohmann::json envelope() const {
      const std::size_t open = text.find('(');
      return nlohmann::json::parse(text.substr(open + 1, text.size() - open - 2));
    }
  };

  void runOnMainThread(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    wake_.notify_all();
  }
  void evaluate(std::string script, std::function<void(bool)> done) override {
    scripts.push_back({std::move(script), std::move(done)});
  }

  // Runs main-thread tasks until `done` holds; false after `limit` without.
  bool runUntil(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      std::unique_lock lock(mutex_);
      if (!wake_.wait_until(lock, deadline, [this] { return !tasks_.empty(); })) return false;
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
    }
    return true;
  }

  std::vector<Script> scripts;

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace lintrove
