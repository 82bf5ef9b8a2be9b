#pragma once
// The window context handed to App: window operations from any thread, carried
// out on the main thread in the order in which they were asked for.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <mutex>
#include <string>

#include "platform/linux/gtk_main_queue.h"
#include "platform/linux/gtk_panel_shape.h"
#include "platform/window_shell.h"

namespace lintrove {

class GtkWindowContext final : public WindowContext {
 public:
  // `view` fills the window and takes the keyboard focus; `shown` (may be
  // empty) hears each time the hidden window is brought on screen, `hidden`
  // (may be empty) each time the window shown goes. With
  // `hideWhenFocusLeaves` the window hides once another window, not one of
  // its own dialogs, takes the keyboard focus.
  GtkWindowContext(MainThreadQueue& queue, GtkWindow* window, WebKitWebView* view,
                   std::function<void()> shown, std::function<void()> hidden,
                   bool hideWhenFocusLeaves);
  GtkWindowContext(const GtkWindowContext&) = delete;
  GtkWindowContext& operator=(const GtkWindowContext&) = delete;
  // After the window: a check of the focus still to come is dropped.
  ~GtkWindowContext() override;

  void show() override;
  void hide() override;
  // Hides the window when it is shown or about to be, shows it otherwise (queued).
  void toggle();
  void keepOnTop(bool on) override;
  void bringForwardOrHide() override;
  void setPanelShape(const PanelBounds& panel) override;
  std::string chooseFolder(const std::string& title, const std::string& startFolder) override;

  // The page has loaded (main thread). Until then a show waits, so that the
  // window never appears empty and typing never goes to a page not there yet.
  void pageLoaded();

 private:
  static gboolean onMapped(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void onHidden(GtkWidget* widget, gpointer self);
  static gboolean onFocusOut(GtkWidget* widget, GdkEvent* event, gpointer self);
  // Main thread: hides the window when the keyboard focus has gone to a
  // window that is not ours, and no dialog of ours is open.
  void hideIfFocusLeft();
  // Main thread: shows the window, or once the page has loaded.
  void showWhenReady();
  void showNow();
  void hideNow();
  void focusNow();

  MainThreadQueue& queue_;
  GtkWindow* window_;
  GtkWidget* focusTarget_;
  PanelShape shape_;
  std::function<void()> shown_;
  std::function<void()> hidden_;
  // Main thread only.
  bool focusWhenMapped_ = false;
  bool pageLoaded_ = false;
  bool showWhenLoaded_ = false;
  bool dialogOpen_ = false;
  guint focusCheck_ = 0;    // the idle source of a focus check to come
  std::mutex dialogMutex_;  // one folder dialog at a time
};

}  // namespace lintrove
