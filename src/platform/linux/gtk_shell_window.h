#pragma once
// The shell's top-level window, built from the window options.
#include <gtk/gtk.h>

#include "platform/desktop_shell.h"

namespace lintrove {

// Created hidden and centred; a close request hides it when the options say so.
GtkWindow* createShellWindow(const WindowOptions& options);

}  // namespace lintrove
