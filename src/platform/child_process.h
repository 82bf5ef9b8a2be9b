#pragma once
// Starting programs as child processes and capturing what they print.
#include <stop_token>
#include <string>
#include <vector>

#include "core/child_run.h"

namespace lintrove {

// Starts `program` directly (no shell, no PATH lookup; a relative path is taken
// from the current working directory) with `arguments` after argv[0], an empty
// standard input, and this process's environment and working directory, then
// waits for it. The child runs at this process's own priority: it is work the
// user waits for, such as a search. When `stop` is
// requested, or every child is being ended, before it ends, the child is
// killed and reaped and the run is stopped. Never throws for a failed run; an
// argument holding a NUL byte cannot be passed on and counts as a failure to
// start. A ChildRunner.
ChildRun runChild(const std::string& program, const std::vector<std::string>& arguments,
                  std::stop_token stop = {});

// runChild for work no one waits for, such as the name index's listings: the
// child runs only when the processors have nothing else to do (SCHED_IDLE,
// which also gives it the idle class of disk access where the disk's
// scheduler has one), below this process whatever its own priority.
ChildRun runBackgroundChild(const std::string& program, const std::vector<std::string>& arguments,
                            std::stop_token stop = {});

// Kills every child still running, refuses to start new ones, and waits until
// the runs waiting for them have reaped them; for the end of the application.
void endAllChildren();

}  // namespace lintrove
