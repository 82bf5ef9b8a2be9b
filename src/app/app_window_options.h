#pragma once
// The one window of the application, as the window shell should build it.
#include "platform/desktop_shell.h"

namespace lintrove {

// A frameless, transparent, always-on-top panel, created hidden; closing hides it.
WindowOptions appWindowOptions();

}  // namespace lintrove
