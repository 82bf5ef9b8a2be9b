#include "core/chord_dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace lintrove {
namespace {

using namespace std::chrono_literals;

constexpr int kCmd = 133, kShift = 50, kF = 41;

TEST(ChordDispatcher, RunsCallbacksOneAtATimeOffTheCallersThread) {
  auto rule = std::make_shared<ChordRule>();
  auto events = std::make_shared<KeyEventStream>();
  std::atomic<int> running{0}, mostAtOnce{0}, calls{0};
  std::atomic<bool> onCallerThread{false};
  const auto caller = std::this_thread::get_id();
  rule->addChord(KeyEventKind::Pressed, {kCmd, kShift, kF}, [&](const KeyEvent&) {
    const int now = ++running;
    mostAtOnce = std::max(mostAtOnce.load(), now);
    if (std::this_thread::get_id() == caller) onCallerThread = true;
    std::this_thread::sleep_for(1ms);  // widen the window in which an overlap would show
    --running;
    ++calls;
  });

  auto done = dispatchChords(rule, events);
  events->push({KeyEventKind::Pressed, kCmd});
  events->push({KeyEventKind::Pressed, kShift});
  // Two producers racing with repeats of F.
  auto repeatF = [&] {
    for (int i = 0; i < 25; ++i) events->push({KeyEventKind::Pressed, kF});
  };
  std::thread a(repeatF), b(repeatF);
  a.join();
  b.join();
  EXPECT_EQ(done.wait_for(20ms), std::future_status::timeout) << "ended while the stream was open";

  events->close();
  done.get();
  EXPECT_EQ(calls, 50) << "events pushed before the end must all be applied";
  EXPECT_EQ(mostAtOnce, 1);
  EXPECT_FALSE(onCallerThread);
}

TEST(ChordDispatcher, ACallbackThatThrowsEndsDispatchingWithItsError) {
  auto rule = std::make_shared<ChordRule>();
  auto events = std::make_shared<KeyEventStream>();
  rule->addChord(KeyEventKind::Pressed, {kF},
                 [](const KeyEvent&) { throw std::runtime_error("callback failed"); });
  auto done = dispatchChords(rule, events);
  events->push({KeyEventKind::Pressed, kF});
  EXPECT_THROW(done.get(), std::runtime_error);
}

TEST(KeyEventStream, DrainsThenEndsAndRefusesLatePushes) {
  KeyEventStream stream;
  ASSERT_TRUE(stream.push({KeyEventKind::Pressed, 1}));
  ASSERT_TRUE(stream.push({KeyEventKind::Released, 1}));
  stream.close();
  EXPECT_FALSE(stream.push({KeyEventKind::Pressed, 2}));
  EXPECT_EQ(stream.next()->kind, KeyEventKind::Pressed);
  EXPECT_EQ(stream.next()->kind, KeyEventKind::Released);
  EXPECT_FALSE(stream.next().has_value());
  EXPECT_FALSE(stream.next().has_value());
}

TEST(KeyEventStream, NextWaitsForAProducerOnAnotherThread) {
  KeyEventStream stream;
  std::thread producer([&] {
    std::this_thread::sleep_for(10ms);
    stream.push({KeyEventKind::Pressed, 7});
    stream.close();
  });
  auto first = stream.next();
  producer.join();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->keyCode, 7);
  EXPECT_FALSE(stream.next().has_value());
}

}  // namespace
}  // namespace lintrove
