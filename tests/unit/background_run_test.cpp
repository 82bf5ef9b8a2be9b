#include "core/background_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace lintrove {
namespace {

using namespace std::chrono_literals;

// A run that waits until it is stopped, and says so.
ChildRun waitForStop(std::stop_token stop) {
  while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
  return {{}, {}, std::string(kStoppedRun)};
}

TEST(BackgroundRun, GivesTheRunsOutcome) {
  BackgroundRun run(
      [](const std::string& program, const std::vector<std::string>& arguments, std::stop_token) {
        return ChildRun{{}, {}, program + " " + arguments.at(0)};
      },
      "tool", {"--flag"}, {});
  EXPECT_EQ(run.get().failure, "tool --flag");
}

TEST(BackgroundRun, WhatTheRunThrowsReachesTheCallerNotTheEndOfTheProgram) {
  BackgroundRun run([](const std::string&, const std::vector<std::string>&,
                       std::stop_token) -> ChildRun { throw std::runtime_error("no memory"); },
                    "tool", {}, {});
  EXPECT_THROW(run.get(), std::runtime_error);
}

TEST(BackgroundRun, IsStoppedByTheCallersStopAndWhenLeftBehind) {
  std::stop_source stop;
  BackgroundRun stopped([](const std::string&, const std::vector<std::string>&,
                           std::stop_token own) { return waitForStop(own); },
                        "tool", {}, stop.get_token());
  stop.request_stop();
  EXPECT_TRUE(stopped.get().stopped());

  std::atomic<bool> ended = false;
  {
    BackgroundRun left(
        [&](const std::string&, const std::vector<std::string>&, std::stop_token own) {
          ChildRun run = waitForStop(own);
          ended = true;
          return run;
        },
        "tool", {}, {});
  }
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace lintrove
