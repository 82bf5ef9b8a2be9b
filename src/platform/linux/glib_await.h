#pragma once
// Desktop requests made through GIO's asynchronous calls, which belong to the
// main loop, by callers on other threads that need their outcome.
#include <functional>
#include <optional>
#include <string>

namespace lintrove {

// Why a desktop request failed, in words for the user; nothing on success.
using DesktopFailure = std::optional<std::string>;
using DesktopDone = std::function<void(DesktopFailure)>;

// Runs `start` on the main loop's thread and blocks the calling thread until
// it has called its `done` (exactly once, from the main loop's thread). Must
// not be called on the main loop's thread, which would wait for itself.
DesktopFailure awaitOnMainLoop(std::function<void(DesktopDone done)> start);

}  // namespace lintrove
