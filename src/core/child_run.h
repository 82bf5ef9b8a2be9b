#pragma once
// What a child process left behind, in the form the search reads it; how a
// child is started and captured belongs to the platform.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace lintrove {

// Bytes a child wrote to one stream, kept where the platform captured them:
// outputs run to megabytes, so they are viewed rather than copied.
class CapturedOutput {
 public:
  CapturedOutput() = default;
  // `storage` keeps the memory behind `bytes` alive for as long as any copy lives.
  CapturedOutput(std::string_view bytes, std::shared_ptr<const void> storage)
      : bytes_(bytes), storage_(std::move(storage)) {}

  std::string_view view() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }

 private:
  std::string_view bytes_;
  std::shared_ptr<const void> storage_;
};

inline constexpr std::string_view kStoppedRun = "stopped";

struct ChildRun {
  CapturedOutput out;  // standard output
  CapturedOutput err;  // standard error, kept apart so diagnostics never mix into the output
  // Why the run did not succeed: "exit status N", "signal: NAME", kStoppedRun,
  // or the reason it could not be started. Empty when it ended with status 0.
  std::optional<std::string> failure;

  bool stopped() const { return failure == kStoppedRun; }
};

// Runs `program` with `arguments` after argv[0] and waits for it; when `stop`
// is requested first, the child is ended and the run is stopped, its output
// dropped. Never throws for a failed run.
using ChildRunner = std::function<ChildRun(
    const std::string& program, const std::vector<std::string>& arguments, std::stop_token stop)>;

}  // namespace lintrove
