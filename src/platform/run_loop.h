#pragma once
// A background thread that runs its own event loop once, started with the process.

namespace lintrove {

// After 500 ms, runs the new thread's own main context until it has nothing to do.
void startRunLoopTask();

}  // namespace lintrove
