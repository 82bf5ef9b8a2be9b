#include "platform/linux/gtk_window_context.h"

#include <gdk/gdkx.h>

#include <future>
#include <iostream>
#include <utility>

#include "platform/linux/gtk_folder_dialog.h"
#include "platform/linux/gtk_shell_window.h"

namespace lintrove {

GtkWindowContext::GtkWindowContext(MainThreadQueue& queue, GtkWindow* window, WebKitWebView* view,
                                   std::function<void()> shown, std::function<void()> hidden,
                                   bool hideWhenFocusLeaves)
    : queue_(queue),
      window_(window),
      focusTarget_(GTK_WIDGET(view)),
      shape_(window, view),
      shown_(std::move(shown)),
      hidden_(std::move(hidden)) {
  g_signal_connect(window_, "map-event", G_CALLBACK(&GtkWindowContext::onMapped), this);
  // Whichever way it goes: a hide of ours, or the window manager's close.
  g_signal_connect(window_, "hide", G_CALLBACK(&GtkWindowContext::onHidden), this);
  if (hideWhenFocusLeaves) {
    g_signal_connect(window_, "focus-out-event", G_CALLBACK(&GtkWindowContext::onFocusOut), this);
  }
}

// GTK reports the focus as gone also while another program grabs the
// keyboard for a moment (a desktop shell, as Super goes down), which must not
// send the window away: where the keyboard focus is, is asked of the X server
// once the events of the change have all arrived.
gboolean GtkWindowContext::onFocusOut(GtkWidget*, GdkEvent*, gpointer self) {
  auto* context = static_cast<GtkWindowContext*>(self);
  if (context->focusCheck_ != 0) return FALSE;
  context->focusCheck_ = g_idle_add(
      [](gpointer data) {
        auto* pending = static_cast<GtkWindowContext*>(data);
        pending->focusCheck_ = 0;
        pending->hideIfFocusLeft();
        return G_SOURCE_REMOVE;
      },
      self);
  return FALSE;
}

GtkWindowContext::~GtkWindowContext() {
  if (focusCheck_ != 0) g_source_remove(focusCheck_);
}

void GtkWindowContext::hideIfFocusLeft() {
  GtkWidget* widget = GTK_WIDGET(window_);
  GdkWindow* gdkWindow = gtk_widget_get_window(widget);
  if (!gtk_widget_get_mapped(widget) || dialogOpen_ || gdkWindow == nullptr ||
      !GDK_IS_X11_WINDOW(gdkWindow)) {
    return;
  }
  GdkDisplay* display = gtk_widget_get_display(widget);
  Window focused = None;
  int revertTo = 0;
  XGetInputFocus(GDK_DISPLAY_XDISPLAY(display), &focused, &revertTo);
  // A window of this process: the window itself, or one of its dialogs.
  if (focused != None && focused != PointerRoot &&
      gdk_x11_window_lookup_for_display(display, focused) != nullptr) {
    return;
  }
  hideNow();
}

void GtkWindowContext::show() {
  queue_.post([this] { showWhenReady(); });
}

void GtkWindowContext::showWhenReady() {
  if (pageLoaded_) {
    showNow();
  } else {
    showWhenLoaded_ = true;
  }
}

void GtkWindowContext::pageLoaded() {
  pageLoaded_ = true;
  if (std::exchange(showWhenLoaded_, false)) showNow();
}

void GtkWindowContext::showNow() {
  GtkWidget* widget = GTK_WIDGET(window_);
  const bool mapped = gtk_widget_get_mapped(widget);
  if (!mapped) placeOnPointerMonitor(window_);
  gtk_widget_show(widget);
  GdkWindow* gdkWindow = gtk_widget_get_window(widget);
  const guint32 time = gdkWindow != nullptr && GDK_IS_X11_WINDOW(gdkWindow)
                           ? gdk_x11_get_server_time(gdkWindow)
                           : GDK_CURRENT_TIME;
  gtk_window_present_with_time(window_, time);
  // Focus can only be given to a viewable window; a fresh map gets it on map-event.
  if (mapped) {
    focusNow();
  } else {
    focusWhenMapped_ = true;
    if (shown_) shown_();
  }
}

void GtkWindowContext::hide() {
  queue_.post([this] { hideNow(); });
}

void GtkWindowContext::hideNow() {
  showWhenLoaded_ = false;
  gtk_widget_hide(GTK_WIDGET(window_));
}

void GtkWindowContext::toggle() {
  queue_.post([this] {
    if (gtk_widget_get_visible(GTK_WIDGET(window_)) || showWhenLoaded_) {
      hideNow();
    } else {
      showWhenReady();
    }
  });
}

void GtkWindowContext::bringForwardOrHide() {
  queue_.post([this] {
    if (gtk_widget_get_visible(GTK_WIDGET(window_)) && gtk_window_is_active(window_)) {
      hideNow();
      return;
    }
    gtk_window_set_keep_above(window_, TRUE);
    showWhenReady();
  });
}

void GtkWindowContext::keepOnTop(bool on) {
  queue_.post([this, on] { gtk_window_set_keep_above(window_, on); });
}

void GtkWindowContext::setPanelShape(const PanelBounds& panel) {
  queue_.post([this, panel] { shape_.set(panel); });
}

void GtkWindowContext::onHidden(GtkWidget*, gpointer self) {
  auto* context = static_cast<GtkWindowContext*>(self);
  if (context->hidden_) context->hidden_();
}

gboolean GtkWindowContext::onMapped(GtkWidget*, GdkEvent*, gpointer self) {
  auto* context = static_cast<GtkWindowContext*>(self);
  if (context->focusWhenMapped_) {
    context->focusWhenMapped_ = false;
    context->focusNow();
  }
  return FALSE;
}

void GtkWindowContext::focusNow() {
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window_));
  if (gdkWindow == nullptr) return;
  gtk_widget_grab_focus(focusTarget_);
  if (!GDK_IS_X11_WINDOW(gdkWindow)) {
    gdk_window_focus(gdkWindow, GDK_CURRENT_TIME);
    return;
  }
  const guint32 time = gdk_x11_get_server_time(gdkWindow);
  // Asks a window manager, when there is one, to activate the window...
  gdk_window_focus(gdkWindow, time);
  // ...and sets the input focus directly, which is what counts without one.
  GdkDisplay* display = gdk_window_get_display(gdkWindow);
  gdk_x11_display_error_trap_push(display);
  XSetInputFocus(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(gdkWindow), RevertToParent, time);
  gdk_x11_display_error_trap_pop_ignored(display);
}

std::string GtkWindowContext::chooseFolder(const std::string& title,
                                           const std::string& startFolder) {
  if (g_main_context_is_owner(g_main_context_default())) {
    std::cerr << "The folder dialog cannot be awaited on the main thread\n";
    return {};
  }
  std::lock_guard oneAtATime(dialogMutex_);
  auto chosen = std::make_shared<std::promise<std::string>>();
  std::future<std::string> answer = chosen->get_future();
  queue_.post([this, title, startFolder, chosen] {
    dialogOpen_ = true;
    showFolderDialog(window_, title, startFolder, [this, chosen](std::string folder) {
      dialogOpen_ = false;
      // Without a window manager the focus would fall to the desktop as the
      // dialog goes, and typing, Escape and the chord would all miss the panel.
      // Taken back once the dialog has gone, whatever the answer.
      queue_.post([this] {
        if (gtk_widget_get_mapped(GTK_WIDGET(window_))) focusNow();
      });
      chosen->set_value(std::move(folder));
    });
  });
  return answer.get();
}

}  // namespace lintrove
