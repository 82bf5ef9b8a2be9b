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
  // Realized now, so the window exists (unmapped) from the start.
  gtk_widget_realize(GTK_WIDGET(window));
  if (options.hideOnClose) {
    g_signal_connect(window, "delete-event", G_CALLBACK(hideInsteadOfClosing), nullptr);
  }
  return window;
}

}  // namespace lintrove
