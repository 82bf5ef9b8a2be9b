#pragma once
// Runs a program as a child process and captures what it prints.
#include <optional>
#include <string>
#include <vector>

namespace lintrove {

struct ChildRun {
  std::string out;  // standard output
  std::string err;  // standard error, kept apart so diagnostics never mix into the output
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
