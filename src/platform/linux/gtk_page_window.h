#pragma once
// The shell's one window: the web view showing the embedded page, the bridge
// attached, the page loading; and what serves them.
#include <gtk/gtk.h>

#include <memory>

#include "bridge/method_table.h"
#include "platform/desktop_shell.h"
#include "platform/linux/gtk_main_queue.h"
#include "platform/linux/gtk_window_context.h"
#include "platform/linux/webkit_bridge_transport.h"
#include "platform/linux/webkit_page_revival.h"
#include "platform/linux/webkit_page_scheme.h"

namespace lintrove {

class PageWindow {
 public:
  // Builds the window for `application` (main thread, once GTK is up) and
  // starts loading the page.
  PageWindow(GtkApplication* application, const ShellOptions& options, const BridgeTable& bridge);
  PageWindow(const PageWindow&) = delete;
  PageWindow& operator=(const PageWindow&) = delete;
  // At quit, on the main thread, once nothing else uses the context: the
  // bridge's calls are stopped, the window goes, and the calls' threads are
  // waited for while the main context goes on serving the desktop requests
  // they may wait on. Nothing of the window is left to run afterwards.
  ~PageWindow();

  GtkWindowContext& context() { return *context_; }

 private:
  MainThreadQueue queue_;
  PageScheme scheme_;
  std::unique_ptr<WebKitBridgeTransport> bridge_;
  GtkWindow* window_;
  WebKitWebView* view_;
  std::unique_ptr<PageRevival> revival_;
  std::unique_ptr<GtkWindowContext> context_;
  guint firstLoad_ = 0;  // the idle source that starts the first load, until it has run
};

}  // namespace lintrove
