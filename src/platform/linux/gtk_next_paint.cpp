#include "platform/linux/gtk_next_paint.h"

#include <memory>
#include <utility>

namespace lintrove {
namespace {

struct PaintWait {
  GdkFrameClock* clock;
  gulong paintHandler = 0;
  guint timeout = 0;
  std::function<void()> then;
};

void waitEnded(PaintWait* waiting) {
  const std::unique_ptr<PaintWait> wait(waiting);
  g_signal_handler_disconnect(wait->clock, wait->paintHandler);
  g_object_unref(wait->clock);
  // The paint's requests may still sit in the display's buffer.
  gdk_display_flush(gdk_display_get_default());
  wait->then();
}

void onPainted(gpointer wait) {
  g_source_remove(static_cast<PaintWait*>(wait)->timeout);
  waitEnded(static_cast<PaintWait*>(wait));
}

gboolean onLate(gpointer wait) {
  waitEnded(static_cast<PaintWait*>(wait));
  return G_SOURCE_REMOVE;
}

}  // namespace

void afterNextPaint(GtkWidget* widget, guint atMostMs, std::function<void()> then) {
  GdkFrameClock* clock =
      gtk_widget_get_mapped(widget) ? gtk_widget_get_frame_clock(widget) : nullptr;
  if (clock == nullptr) {
    then();
    return;
  }
  auto* wait = new PaintWait{GDK_FRAME_CLOCK(g_object_ref(clock)), 0, 0, std::move(then)};
  wait->paintHandler = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(onPainted), wait);
  wait->timeout = g_timeout_add(atMostMs, onLate, wait);
}

}  // namespace lintrove
