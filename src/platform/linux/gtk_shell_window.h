#pragma once
// The shell's top-level window, built from the window options.
#include <gtk/gtk.h>

#include "platform/desktop_shell.h"

namespace lintrove {

// Created hidden and centred; a close request hides it when the options say so.
GtkWindow* createShellWindow(const WindowOptions& options);

// Before a hidden window is shown: centres it on the monitor that holds the
// pointer, where the user is looking, unless it already lies wholly within
// that monitor, where it keeps its place.
void placeOnPointerMonitor(GtkWindow* window);

}  // namespace lintrove
