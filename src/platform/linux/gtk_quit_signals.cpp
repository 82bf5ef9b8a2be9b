#include "platform/linux/gtk_quit_signals.h"

#include <gio/gio.h>
#include <glib-unix.h>

#include <csignal>
#include <iostream>

namespace lintrove {

namespace {

gboolean onQuitSignal(gpointer) {
  std::cerr << "\nCtrl+C detected. Shutting down..." << std::endl;
  g_application_quit(g_application_get_default());
  return G_SOURCE_CONTINUE;
}

}  // namespace

void quitMainLoopOnSignals() {
  // Delivered through the main loop, so the handler may do anything.
  g_unix_signal_add(SIGINT, onQuitSignal, nullptr);
  g_unix_signal_add(SIGTERM, onQuitSignal, nullptr);
}

}  // namespace lintrove
