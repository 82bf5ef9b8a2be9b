#pragma once
// Interrupt and termination signals end the main loop like Ctrl+Q does.
namespace lintrove {

void quitMainLoopOnSignals();

}  // namespace lintrove
