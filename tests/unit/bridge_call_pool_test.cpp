#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <system_error>
#include <thread>

#include "bridge/call_pool.h"

namespace lintrove {
namespace {

using namespace std::chrono_literals;

// Counts the tasks running at once, and the most seen.
struct Concurrency {
  std::atomic<int> now = 0;
  std::atomic<int> most = 0;

  void runFor(std::chrono::milliseconds time) {
    const int running = ++now;
    int seen = most.load();
    while (running > seen && !most.compare_exchange_weak(seen, running)) {
    }
    std::this_thread::sleep_for(time);
    --now;
  }
};

TEST(CallPool, RunsEveryTaskOnAtMostItsWorkers) {
  Concurrency concurrency;
  std::atomic<int> done = 0;
  {
    CallPool pool(3);
    for (int task = 0; task < 30; ++task) {
      ASSERT_TRUE(pool.submit([&] {
        concurrency.runFor(2ms);
        ++done;
      }));
    }
  }  // the pool runs what is queued before it ends
  EXPECT_EQ(done, 30);
  EXPECT_EQ(concurrency.most, 3);
}

TEST(CallPool, ALimitBoundsItsTasksWhileOthersStillRun) {
  CallPool::RunLimit searches{2};
  Concurrency limited;
  std::promise<void> otherRan;
  const std::shared_future<void> other = otherRan.get_future().share();
  std::atomic<int> waitedInVain = 0;
  {
    CallPool pool(4);
    for (int task = 0; task < 6; ++task) {
      pool.submit(
          [&] {
            // Each holds its place until the task queued after all of them has run.
            if (other.wait_for(10s) != std::future_status::ready) ++waitedInVain;
            limited.runFor(1ms);
          },
          &searches);
    }
    pool.submit([&] { otherRan.set_value(); });
  }
  EXPECT_EQ(waitedInVain, 0);
  EXPECT_EQ(limited.most, 2);
  EXPECT_EQ(searches.running, 0u);
}

TEST(CallPool, MakesDoWithTheThreadsTheSystemGives) {
  int started = 0;
  const auto oneThreadOnly = [&started](std::function<void()> body) {
    if (started++ > 0)
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(body));
  };
  Concurrency concurrency;
  std::atomic<int> done = 0;
  {
    CallPool pool(4, oneThreadOnly);
    for (int task = 0; task < 8; ++task) {
      EXPECT_TRUE(pool.submit([&] {
        concurrency.runFor(1ms);
        ++done;
      }));
    }
  }
  EXPECT_EQ(done, 8);
  EXPECT_EQ(concurrency.most, 1);
}

TEST(CallPool, RefusesATaskWhenNoThreadCanRunIt) {
  const auto none = [](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  CallPool pool(4, none);
  bool ran = false;
  EXPECT_FALSE(pool.submit([&] { ran = true; }));
  EXPECT_FALSE(ran);
}

TEST(CallPool, SaysOnceAnEpisodeThatNoThreadCanBeStarted) {
  bool refuse = true;
  const auto starter = [&refuse](std::function<void()> body) {
    if (refuse)
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(body));
  };
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  testing::internal::CaptureStderr();
  {
    CallPool pool(4, starter);
    for (int call = 0; call < 100; ++call) EXPECT_FALSE(pool.submit([] {}));
    refuse = false;
    EXPECT_TRUE(pool.submit([released] { released.wait(); }));  // the episode ends
    refuse = true;
    for (int call = 0; call < 100; ++call) EXPECT_TRUE(pool.submit([] {}));  // a new one begins
    release.set_value();
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
  EXPECT_NE(said.find("calls are refused"), std::string::npos) << said;
  EXPECT_NE(said.find("1 run the calls"), std::string::npos) << said;
}

}  // namespace
}  // namespace lintrove
