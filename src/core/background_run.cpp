#include "core/background_run.h"

#include <functional>
#include <system_error>

namespace lintrove {

BackgroundRun::BackgroundRun(ChildRunner runner, std::string program,
                             std::vector<std::string> arguments, std::stop_token stop)
    : runner_(std::move(runner)),
      program_(std::move(program)),
      arguments_(std::move(arguments)),
      outerStop_(std::move(stop)) {
  try {
    thread_ = std::jthread([this](std::stop_token own) { run(own); });
  } catch (const std::system_error&) {
    return;  // get() runs it
  }
  forwardStop_.emplace(outerStop_, std::function<void()>([this] { thread_.request_stop(); }));
}

BackgroundRun::~BackgroundRun() {
  forwardStop_.reset();
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
}

void BackgroundRun::run(std::stop_token stop) {
  try {
    result_ = runner_(program_, arguments_, stop);
  } catch (...) {
    failure_ = std::current_exception();
  }
}

ChildRun BackgroundRun::get() {
  if (thread_.joinable()) {
    thread_.join();
  } else if (!result_ && !failure_) {
    run(outerStop_);
  }
  if (failure_) std::rethrow_exception(failure_);
  return std::move(*result_);
}

}  // namespace lintrove
