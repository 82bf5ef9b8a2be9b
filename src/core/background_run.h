#pragma once
// A child process run on a thread of its own while the caller goes on: the
// thread is owned here and joined before this object goes, and whatever the
// run throws reaches the caller at get(), never the end of the program.
#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/child_run.h"

namespace lintrove {

class BackgroundRun {
 public:
  // Starts `runner(program, arguments)`. It is stopped when `stop` is
  // requested, or when this object goes before get(). Where no thread can be
  // started, the run happens at get() instead.
  BackgroundRun(ChildRunner runner, std::string program, std::vector<std::string> arguments,
                std::stop_token stop);
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;
  ~BackgroundRun();

  // Waits for the run and gives its outcome; once only.
  ChildRun get();

 private:
  void run(std::stop_token stop);

  ChildRunner runner_;
  std::string program_;
  std::vector<std::string> arguments_;
  std::stop_token outerStop_;
  std::optional<ChildRun> result_;
  std::exception_ptr failure_;
  std::jthread thread_;
  // Last: it is deregistered before the thread is joined.
  std::optional<std::stop_callback<std::function<void()>>> forwardStop_;
};

}  // namespace lintrove
