#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <iostream>
#include <thread>

#include "platform/desktop_shell.h"
#include "platform/linux/gtk_main_queue.h"
#include "platform/linux/gtk_quit_signals.h"
#include "platform/linux/gtk_shell_window.h"
#include "platform/linux/gtk_shortcuts.h"
#include "platform/linux/gtk_window_context.h"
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

std::string displayName() {
  const char* name = g_getenv("DISPLAY");
  return name != nullptr && *name != '\0' ? name : "(DISPLAY is not set)";
}

}  // namespace

std::optional<std::string> runDesktopShell(const ShellOptions& options) {
  if (!PageScheme::pageEmbedded()) return "the executable embeds no page (no index.html)";

  // The global chord and the focus handling speak X11; under Wayland that is XWayland.
  gdk_set_allowed_backends("x11");
  // The web process rasterises page layers through GL by default. Where GL is
  // Mesa's software renderer (virtual machines, remote and headless displays), a
  // cold shader cache costs seconds of compiling before the first frame, and a
  // freshly shown window stays empty meanwhile; the panel is small enough that
  // rasterising it on the CPU is cheap anywhere. The web process reads this once,
  // when it starts; a value the user has set wins.
  g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
  if (g_get_prgname() == nullptr) g_set_prgname("lintrove");
  if (!gtk_init_check(nullptr, nullptr)) return "cannot open display " + displayName();

  // These live for the whole process: bridge and hotkey threads may still
  // hold them while the process exits.
  auto* queue = new MainThreadQueue();
  auto* bridge = new BridgeTransport(*options.bridge, *queue, pageOrigin());
  auto* scheme = new PageScheme();

  GtkWindow* window = createShellWindow(options.window);
  WebKitWebView* view = createPageView(options.window.transparent, options.applicationVersion);
  bridge->attach(webkit_web_view_get_user_content_manager(view), view);
  scheme->registerWith(webkit_web_view_get_context(view));
  confinePageView(view, pageOrigin());
  g_signal_connect(view, "load-failed", G_CALLBACK(reportLoadFailure), nullptr);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(reloadAfterWebProcessEnd), nullptr);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  installShellShortcuts(window, view);
  quitMainLoopOnSignals();

  auto* context = new GtkWindowContext(*queue, window, view);
  g_signal_connect(view, "load-changed", G_CALLBACK(releaseShowWhenLoaded), context);
  if (!options.window.startHidden) context->show();
  if (options.startup) std::thread(options.startup, context).detach();

  webkit_web_view_load_uri(view, (pageOrigin() + options.startPath).c_str());
  gtk_main();

  gtk_widget_destroy(GTK_WIDGET(window));
  return std::nullopt;
}

}  // namespace lintrove
