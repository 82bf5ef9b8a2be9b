#include "platform/linux/gtk_page_window.h"

#include <webkit2/webkit2.h>

#include <atomic>
#include <iostream>
#include <string>
#include <thread>

#include "platform/linux/gtk_shell_window.h"
#include "platform/linux/gtk_shortcuts.h"
#include "platform/linux/webkit_page_view.h"

namespace lintrove {

namespace {

// The window shows nothing until the page has loaded: a show asked for earlier waits.
void releaseShowWhenLoaded(WebKitWebView*, WebKitLoadEvent event, gpointer context) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<GtkWindowContext*>(context)->pageLoaded();
}

gboolean reportLoadFailure(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer) {
  std::cerr << "Could not load " << uri << ": " << error->message << '\n';
  return FALSE;
}

}  // namespace

PageWindow::PageWindow(GtkApplication* application, const ShellOptions& options,
                       const BridgeTable& bridgeTable)
    : bridge_(std::make_unique<WebKitBridgeTransport>(bridgeTable, queue_, pageOrigin())),
      window_(createShellWindow(options.window)),
      view_(createPageView(options.window.transparent, options.applicationVersion)) {
  gtk_window_set_application(window_, application);
  bridge_->attach(webkit_web_view_get_user_content_manager(view_), view_);
  scheme_.registerWith(webkit_web_view_get_context(view_));
  confinePageView(view_, pageOrigin());
  g_signal_connect(view_, "load-failed", G_CALLBACK(reportLoadFailure), nullptr);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
  installShellShortcuts(window_, view_);
  revival_ = std::make_unique<PageRevival>(window_, view_);

  context_ = std::make_unique<GtkWindowContext>(queue_, window_, view_, options.shown,
                                                options.hidden, options.window.hideWhenFocusLeaves);
  g_signal_connect(view_, "load-changed", G_CALLBACK(releaseShowWhenLoaded), context_.get());
  // The first load starts WebKit's processes, which holds this thread a good
  // while: it waits for the main loop, so that the caller's start-up work (the
  // keyboard hook among it) goes first.
  struct FirstLoad {
    PageWindow* window;
    std::string uri;
  };
  firstLoad_ = g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer data) {
        const auto* load = static_cast<FirstLoad*>(data);
        load->window->firstLoad_ = 0;
        webkit_web_view_load_uri(load->window->view_, load->uri.c_str());
        return G_SOURCE_REMOVE;
      },
      new FirstLoad{this, pageOrigin() + options.startPath},
      [](gpointer data) { delete static_cast<FirstLoad*>(data); });
}

PageWindow::~PageWindow() {
  if (firstLoad_ != 0) g_source_remove(firstLoad_);
  bridge_->detach();
  revival_.reset();
  g_signal_handlers_disconnect_by_data(view_, context_.get());
  // A folder dialog goes with its parent, which answers its caller.
  gtk_widget_destroy(GTK_WIDGET(window_));
  queue_.close();
  // The calls' threads may wait for GIO requests on the main context (the file
  // manager's answer, say), which is served until they have all ended.
  std::atomic<bool> ended = false;
  const std::jthread ending([this, &ended] {
    bridge_.reset();
    ended = true;
    g_main_context_wakeup(nullptr);
  });
  while (!ended) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace lintrove
