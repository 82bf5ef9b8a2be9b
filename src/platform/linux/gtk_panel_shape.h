#pragma once
// The page's panel lies inside a larger transparent window, with room for its
// shadow. The window takes the pointer only over the panel, so a click beside
// it reaches the window below. On a screen that cannot show transparency
// (without a compositor, every pixel the page leaves clear would come out
// black) the window is cut to the panel, and made whole again when a
// compositor starts.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/window_shell.h"

namespace lintrove {

class PanelShape {
 public:
  // Follows the window's screen and size from now on (main thread); `view`
  // fills the window.
  PanelShape(GtkWindow* window, WebKitWebView* view);
  PanelShape(const PanelShape&) = delete;
  PanelShape& operator=(const PanelShape&) = delete;
  // The window goes first; the screen stays.
  ~PanelShape();

  // Where the panel lies in the window (logical pixels, main thread).
  void set(const PanelBounds& panel);

 private:
  static void onCompositedChanged(GdkScreen* screen, gpointer self);
  static void onSizeAllocate(GtkWidget* widget, GdkRectangle* allocation, gpointer self);
  void choosePaintPath(bool composited);
  void apply();

  GtkWindow* window_;
  WebKitWebView* view_;
  GdkScreen* screen_;
  WebKitHardwareAccelerationPolicy composedPolicy_;
  PanelBounds panel_;  // empty until the page has said where the panel is
  // Set once a compositor has been seen: the window may have been painted
  // through GL since.
  bool everComposited_ = false;
  bool applied_ = false;
  bool appliedComposited_ = false;
  int appliedWindowWidth_ = -1;
  int appliedWindowHeight_ = -1;
  PanelBounds appliedPanel_;
};

}  // namespace lintrove
