#pragma once
// Work that should follow what a window is about to paint, not hold it back.
#include <gtk/gtk.h>

#include <functional>

namespace lintrove {

// Runs `then` on the main thread once the widget's window has next painted
// (and the paint has been sent to the display), or after `atMostMs` should it
// paint no sooner; at once while the widget is not on screen.
void afterNextPaint(GtkWidget* widget, guint atMostMs, std::function<void()> then);

}  // namespace lintrove
