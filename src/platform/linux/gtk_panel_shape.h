#pragma once
// A transparent window on a screen that cannot show transparency: without a
// compositor, every pixel the page leaves clear would come out black. The
// window is then cut to the panel's shape, and made whole again when a
// compositor starts.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace lintrove {

class PanelShape {
 public:
  // Follows the window's screen and size from now on (main thread); `view`
  // fills the window.
  PanelShape(GtkWindow* window, WebKitWebView* view);

  // The panel covers the window's top `height` pixels, its corners rounded by
  // `cornerRadius` (logical pixels, main thread).
  void set(int height, int cornerRadius);

 private:
  static void onCompositedChanged(GdkScreen* screen, gpointer self);
  static void onSizeAllocate(GtkWidget* widget, GdkRectangle* allocation, gpointer self);
  void choosePaintPath(bool composited);
  void apply();

  GtkWindow* window_;
  WebKitWebView* view_;
  WebKitHardwareAccelerationPolicy composedPolicy_;
  int height_ = 0;  // 0 until the page has said where the panel is
  int cornerRadius_ = 0;
  int appliedWidth_ = -1;
  int appliedHeight_ = -1;
};

}  // namespace lintrove
