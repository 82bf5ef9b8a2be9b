#include "platform/linux/gtk_shell_window.h"

namespace lintrove {

namespace {

gboolean hideInsteadOfClosing(GtkWidget* window, GdkEvent*, gpointer) {
  gtk_widget_hide(window);
  return TRUE;
}

}  // namespace

GtkWindow* createShellWindow(const WindowOptions& options) {
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, options.title.c_str());
  gtk_window_set_default_size(window, options.width, options.height);
  gtk_window_set_resizable(window, options.resizable);
  GdkGeometry limits{};
  limits.min_width = options.minWidth;
  limits.min_height = options.minHeight;
  gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_decorated(window, !options.frameless);
  gtk_window_set_keep_above(window, options.alwaysOnTop);
  // Placed once, at the first showing; later showings keep that place.
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);

  if (options.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) {
      gtk_widget_set_visual(GTK_WIDGET(window), rgba);
    }
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
  }
  // Realized now, so that the hidden window already has its final size, place
  // and hints on the display; GTK applies the same again when it is first shown.
  gtk_widget_realize(GTK_WIDGET(window));
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
  gdk_window_set_geometry_hints(gdkWindow, &limits, GDK_HINT_MIN_SIZE);
  if (options.frameless) gdk_window_set_decorations(gdkWindow, GdkWMDecoration(0));
  GdkDisplay* display = gdk_window_get_display(gdkWindow);
  // The invisible group leader would otherwise carry the program's name too,
  // and tools that look for the window by its title would find two.
  gdk_window_set_title(gdk_display_get_default_group(display), "");
  if (GdkMonitor* monitor =
          gdk_display_get_primary_monitor(display) ?: gdk_display_get_monitor(display, 0)) {
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    gdk_window_move_resize(gdkWindow, area.x + (area.width - options.width) / 2,
                           area.y + (area.height - options.height) / 2, options.width,
                           options.height);
  }
  if (options.hideOnClose) {
    g_signal_connect(window, "delete-event", G_CALLBACK(hideInsteadOfClosing), nullptr);
  }
  return window;
}

void placeOnPointerMonitor(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return;
  int pointerX = 0;
  int pointerY = 0;
  gdk_device_get_position(pointer, nullptr, &pointerX, &pointerY);
  GdkMonitor* target = gdk_display_get_monitor_at_point(display, pointerX, pointerY);

  if (target == nullptr) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(target, &area);

  GdkRectangle place;
  gtk_window_get_position(window, &place.x, &place.y);
  gtk_window_get_size(window, &place.width, &place.height);
  GdkRectangle overlap;
  if (gdk_rectangle_intersect(&place, &area, &overlap) && gdk_rectangle_equal(&overlap, &place)) {
    return;
  }
  gtk_window_move(window, area.x + (area.width - place.width) / 2,
                  area.y + (area.height - place.height) / 2);
}

}  // namespace lintrove
