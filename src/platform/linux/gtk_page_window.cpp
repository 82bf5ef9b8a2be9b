#include "platform/linux/gtk_page_window.h"

#include <webkit2/webkit2.h>

#include <iostream>
#include <string>

#include "platform/linux/gtk_main_queue.h"
#include "platform/linux/gtk_shell_window.h"
#include "platform/linux/gtk_shortcuts.h"
#include "platform/linux/webkit_bridge_transport.h"
#include "platform/linux/webkit_page_scheme.h"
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

// The page lives for the whole run; should its process die, it is loaded again.
void reloadAfterWebProcessEnd(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                              gpointer) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  std::cerr << "The page's web process "
            << (reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "ran out of memory")
            << "; loading the page again\n";
  webkit_web_view_reload(view);
}

}  // namespace

GtkWindowContext* buildPageWindow(GtkApplication* application, const ShellOptions& options,
                                  const BridgeTable& bridgeTable) {
  // These live for the whole process: bridge and hotkey threads may still
  // hold them while the process exits.
  auto* queue = new MainThreadQueue();
  auto* bridge = new WebKitBridgeTransport(bridgeTable, *queue, pageOrigin());
  auto* scheme = new PageScheme();

  GtkWindow* window = createShellWindow(options.window);
  gtk_window_set_application(window, application);
  WebKitWebView* view = createPageView(options.window.transparent, options.applicationVersion);
  bridge->attach(webkit_web_view_get_user_content_manager(view), view);
  scheme->registerWith(webkit_web_view_get_context(view));
  confinePageView(view, pageOrigin());
  g_signal_connect(view, "load-failed", G_CALLBACK(reportLoadFailure), nullptr);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(reloadAfterWebProcessEnd), nullptr);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  installShellShortcuts(window, view);

  auto* context =
      new GtkWindowContext(*queue, window, view, options.shown, options.window.hideWhenFocusLeaves);
  g_signal_connect(view, "load-changed", G_CALLBACK(releaseShowWhenLoaded), context);
  // The first load starts WebKit's processes, which holds this thread a good
  // while: it waits for the main loop, so that the caller's start-up work (the
  // keyboard hook among it) goes first.
  struct FirstLoad {
    WebKitWebView* view;
    std::string uri;
  };
  g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer data) {
        const auto* load = static_cast<FirstLoad*>(data);
        webkit_web_view_load_uri(load->view, load->uri.c_str());
        return G_SOURCE_REMOVE;
      },
      new FirstLoad{view, pageOrigin() + options.startPath},
      [](gpointer data) { delete static_cast<FirstLoad*>(data); });
  return context;
}

}  // namespace lintrove
