#pragma once
// The page lives for the whole run: should its web process end unasked (a
// crash, memory run out), the page is loaded again. Each end that follows a
// load soon waits longer before the next, and after a few in a row it gives up,
// saying so once: a process that cannot live (under a limit on processes, say)
// is not started again and again. The next show of the window tries afresh.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>

namespace lintrove {

class PageRevival {
 public:
  PageRevival(GtkWindow* window, WebKitWebView* view);
  PageRevival(const PageRevival&) = delete;
  PageRevival& operator=(const PageRevival&) = delete;
  // Main thread, before the window goes.
  ~PageRevival();

 private:
  static void onTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                           gpointer self);
  static gboolean onMapped(GtkWidget* window, GdkEvent* event, gpointer self);
  static gboolean onReloadDue(gpointer self);
  void reload();

  GtkWindow* window_;
  WebKitWebView* view_;
  int endsInARow_ = 0;
  std::chrono::steady_clock::time_point lastLoad_ = std::chrono::steady_clock::now();
  guint reloadDue_ = 0;  // the timeout that reloads, while one is pending
  bool gaveUp_ = false;
};

}  // namespace lintrove
