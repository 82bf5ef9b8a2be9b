#include "platform/linux/gtk_panel_shape.h"

#include <algorithm>

#include "core/rounded_rectangle.h"

namespace lintrove {
namespace {

bool samePanel(const PanelBounds& a, const PanelBounds& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height &&
         a.cornerRadius == b.cornerRadius;
}

}  // namespace

PanelShape::PanelShape(GtkWindow* window, WebKitWebView* view)
    : window_(window),
      view_(view),
      screen_(gtk_widget_get_screen(GTK_WIDGET(window))),
      composedPolicy_(
          webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(view))) {
  g_signal_connect(screen_, "composited-changed", G_CALLBACK(&PanelShape::onCompositedChanged),
                   this);
  g_signal_connect(window, "size-allocate", G_CALLBACK(&PanelShape::onSizeAllocate), this);
  everComposited_ = gdk_screen_is_composited(screen_);
  choosePaintPath(everComposited_);
}

PanelShape::~PanelShape() { g_signal_handlers_disconnect_by_data(screen_, this); }

void PanelShape::set(const PanelBounds& panel) {
  panel_ = panel;
  apply();
}

void PanelShape::onCompositedChanged(GdkScreen* screen, gpointer self) {
  auto* shape = static_cast<PanelShape*>(self);
  const bool composited = gdk_screen_is_composited(screen);
  shape->everComposited_ = shape->everComposited_ || composited;
  shape->choosePaintPath(composited);
  shape->applied_ = false;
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
  if (panel_.width <= 0 || panel_.height <= 0) return;
  const bool composited = gdk_screen_is_composited(gtk_widget_get_screen(widget));
  const int windowWidth = gtk_widget_get_allocated_width(widget);
  const int windowHeight = gtk_widget_get_allocated_height(widget);
  if (applied_ && composited == appliedComposited_ && windowWidth == appliedWindowWidth_ &&
      windowHeight == appliedWindowHeight_ && samePanel(panel_, appliedPanel_)) {
    return;
  }
  applied_ = true;
  appliedComposited_ = composited;
  appliedWindowWidth_ = windowWidth;
  appliedWindowHeight_ = windowHeight;
  appliedPanel_ = panel_;

  // The panel as far as it lies inside the window.
  const int left = std::clamp(panel_.left, 0, windowWidth);
  const int top = std::clamp(panel_.top, 0, windowHeight);
  const int width = std::min(panel_.left + panel_.width, windowWidth) - left;
  const int height = std::min(panel_.top + panel_.height, windowHeight) - top;
  cairo_region_t* region = cairo_region_create();
  for (const PixelSpan& span : roundedRectangleSpans(width, height, panel_.cornerRadius)) {
    const cairo_rectangle_int_t rectangle{left + span.x, top + span.y, span.width, span.height};
    cairo_region_union_rectangle(region, &rectangle);
  }
  gtk_widget_input_shape_combine_region(widget, region);
  if (composited) {
    gtk_widget_shape_combine_region(widget, nullptr);
  } else {
    // Once GDK has painted the window through GL (a compositor came and
    // went), Mesa's GLX, where there is no graphics processor, places each
    // frame as if the window were only as large as the shape's extents: the
    // panel would stay black. One pixel in each far corner of the window then
    // keeps the extents those of the window; never needed otherwise.
    if (everComposited_) {
      const cairo_rectangle_int_t corner{windowWidth - 1, windowHeight - 1, 1, 1};
      cairo_region_union_rectangle(region, &corner);
    }
    gtk_widget_shape_combine_region(widget, region);
  }
  cairo_region_destroy(region);
}

}  // namespace lintrove
