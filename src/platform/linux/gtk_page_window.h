#pragma once
// The shell's one window: the web view showing the embedded page, the bridge
// attached, the page loading.
#include <gtk/gtk.h>

#include "bridge/method_table.h"
#include "platform/desktop_shell.h"
#include "platform/linux/gtk_window_context.h"

namespace lintrove {

// Builds the window for `application` (main thread, once GTK is up) and starts
// loading the page; the context lives for the whole process.
GtkWindowContext* buildPageWindow(GtkApplication* application, const ShellOptions& options,
                                  const BridgeTable& bridge);

}  // namespace lintrove
