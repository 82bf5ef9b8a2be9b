#pragma once
// Interrupt and termination signals quit the application like Ctrl+Q does.
namespace lintrove {

void quitMainLoopOnSignals();

}  // namespace lintrove
