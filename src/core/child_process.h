#pragma once
// Runs a program as a child process and captures what it prints.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lintrove {

// What a child wrote to one stream. The bytes stay in the in-memory file the
// child wrote into and are mapped, not copied: outputs run to megabytes.
class CapturedOutput {
 public:
  CapturedOutput() = default;
  explicit CapturedOutput(int fd);  // maps what the file holds now; empty on failure
  CapturedOutput(CapturedOutput&& other) noexcept;
  CapturedOutput& operator=(CapturedOutput&& other) noexcept;
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;
  ~CapturedOutput();

  std::string_view view() const { return {static_cast<const char*>(mapping_), size_}; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  void* mapping_ = nullptr;
  std::size_t size_ = 0;
};

struct ChildRun {
  CapturedOutput out;  // standard output
  CapturedOutput err;  // standard error, kept apart so diagnostics never mix into the output
  // Why the run did not succeed: "exit status N", "signal: NAME", or the reason
  // it could not be started. Empty when it ended with status 0.
  std::optional<std::string> failure;
};

// Starts `program` directly (no shell, no PATH lookup; a relative path is taken
// from the current working directory) with `arguments` after argv[0], an empty
// standard input, and this process's environment and working directory, then
// waits for it. Never throws for a failed run; an argument holding a NUL byte
// cannot be passed on and counts as a failure to start.
ChildRun runChild(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace lintrove
