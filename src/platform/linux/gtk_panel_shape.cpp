#include "platform/linux/gtk_panel_shape.h"

#include <algorithm>

#include "core/rounded_rectangle.h"

namespace lintrove {

PanelShape::PanelShape(GtkWindow* window, WebKitWebView* view)
    : window_(window),
      view_(view),
      composedPolicy_(
          webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(view))) {
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
  g_signal_connect(screen, "composited-changed", G_CALLBACK(&PanelShape::onCompositedChanged),
                   this);
  g_signal_connect(window, "size-allocate", G_CALLBACK(&PanelShape::onSizeAllocate), this);
  choosePaintPath(gdk_screen_is_composited(screen));
}

void PanelShape::set(int height, int cornerRadius) {
  height_ = height;
  cornerRadius_ = cornerRadius;
  apply();
}

void PanelShape::onCompositedChanged(GdkScreen* screen, gpointer self) {
  auto* shape = static_cast<PanelShape*>(self);
  shape->choosePaintPath(gdk_screen_is_composited(screen));
  shape->appliedWidth_ = shape->appliedHeight_ = -1;
  shape->apply();
}

void PanelShape::onSizeAllocate(GtkWidget*, GdkRectangle*, gpointer self) {
  static_cast<PanelShape*>(self)->apply();
}

// Without a compositor the page is drawn without GL. Frames of WebKit's
// accelerated mode reach a shaped window with bands of clear, that is black,
// pixels inside the panel until a later frame covers them; drawn by the CPU
// into the window they come whole (and sooner, where no graphics processor
// helps). With a compositor the accelerated mode is the one that clears what
// the page no longer covers.
void PanelShape::choosePaintPath(bool composited) {
  webkit_settings_set_hardware_acceleration_policy(
      webkit_web_view_get_settings(view_),
      composited ? composedPolicy_ : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

void PanelShape::apply() {
  GtkWidget* widget = GTK_WIDGET(window_);
  if (gdk_screen_is_composited(gtk_widget_get_screen(widget)) || height_ <= 0) {
    if (appliedHeight_ != 0) gtk_widget_shape_combine_region(widget, nullptr);
    appliedWidth_ = appliedHeight_ = 0;
    return;
  }
  const int width = gtk_widget_get_allocated_width(widget);
  const int windowHeight = gtk_widget_get_allocated_height(widget);
  const int height = std::min(height_, windowHeight);
  if (width == appliedWidth_ && height == appliedHeight_) return;
  appliedWidth_ = width;
  appliedHeight_ = height;
  cairo_region_t* region = cairo_region_create();
  for (const PixelSpan& span : roundedRectangleSpans(width, height, cornerRadius_)) {
    const cairo_rectangle_int_t rectangle{span.x, span.y, span.width, span.height};
    cairo_region_union_rectangle(region, &rectangle);
  }
  // One pixel in the window's far corner keeps the shape's extents those of
  // the window. Once GDK has painted the window through GL (a compositor came
  // and went), Mesa's GLX, where there is no graphics processor, places each
  // frame as if the window were only as tall as the shape's extents: the
  // panel's top would stay black.
  const cairo_rectangle_int_t corner{width - 1, windowHeight - 1, 1, 1};
  cairo_region_union_rectangle(region, &corner);
  gtk_widget_shape_combine_region(widget, region);
  cairo_region_destroy(region);
}

}  // namespace lintrove
