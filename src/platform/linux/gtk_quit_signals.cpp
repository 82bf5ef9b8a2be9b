#include "platform/linux/gtk_quit_signals.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <iostream>

namespace lintrove {

namespace {

gboolean onQuitSignal(gpointer) {
  std::cerr << "\nCtrl+C detected. Shutting down..." << std::endl;
  gtk_main_quit();
  return G_SOURCE_CONTINUE;
}

}  // namespace

void quitMainLoopOnSignals() {
  // Delivered through the main loop, so the handler may do anything.
  g_unix_signal_add(SIGINT, onQuitSignal, nullptr);
  g_unix_signal_add(SIGTERM, onQuitSignal, nullptr);
}

}  // namespace lintrove
