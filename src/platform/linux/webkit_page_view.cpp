#include "platform/linux/webkit_page_view.h"

#include <gtk/gtk.h>

#include <iostream>

#include "platform/linux/webkit_bridge_transport.h"

namespace lintrove {

namespace {

gboolean suppressContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                             gpointer) {
  return TRUE;
}

bool isWebAddress(const char* uri) {
  const char* scheme = g_uri_peek_scheme(uri);  // interned, lower case
  return scheme != nullptr && (g_str_equal(scheme, "http") || g_str_equal(scheme, "https"));
}

void openInBrowser(const char* uri) {
  // The desktop's URI handler, never a shell: the address is only ever an argument.
  g_app_info_launch_default_for_uri_async(
      uri, nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer address) {
        GError* error = nullptr;
        if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
          std::cerr << "Could not open " << static_cast<char*>(address) << ": " << error->message
                    << '\n';
          g_error_free(error);
        }
        g_free(address);
      },
      g_strdup(uri));
}

// Never a second web view: web addresses go to the browser, the rest nowhere.
void openNewWindowRequest(const char* uri) {
  if (uri != nullptr && isWebAddress(uri)) {
    openInBrowser(uri);
  } else {
    std::cerr << "Refused to open a window for " << (uri != nullptr ? uri : "") << '\n';
  }
}

// window.open() asks for a new view here rather than through decide-policy.
GtkWidget* createNewWindow(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
  openNewWindowRequest(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
  return nullptr;
}

gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                      gpointer originText) {
  const auto* origin = static_cast<const std::string*>(originText);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    openNewWindowRequest(uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (originOfUri(uri) != *origin) {
    std::cerr << "Refused navigation to " << (uri != nullptr ? uri : "") << '\n';
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

// Every 30 s the web process weighs the memory it has written to against
// these marks: past the conservative one it drops its caches, past the
// strict one it also runs its collector. WebKit's own marks are sized for a
// browser (a share of the machine's memory); these are sized for the panel,
// which needs about 12 MB, so what its searches leave is let go while it
// waits hidden. No kill mark: the process is never ended for its size.
WebKitMemoryPressureSettings* webProcessMemoryLimits() {
  constexpr guint kLimitMegabytes = 64;
  WebKitMemoryPressureSettings* limits = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(limits, kLimitMegabytes);
  webkit_memory_pressure_settings_set_conservative_threshold(limits, 0.3);
  webkit_memory_pressure_settings_set_strict_threshold(limits, 0.5);
  return limits;
}

}  // namespace

WebKitWebView* createPageView(bool transparent, const std::string& version) {
  g_autoptr(WebKitMemoryPressureSettings) limits = webProcessMemoryLimits();
  g_autoptr(WebKitWebContext) context = WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", limits, nullptr));
  g_autoptr(WebKitUserContentManager) manager = webkit_user_content_manager_new();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", manager, nullptr));

  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_user_agent_with_application_details(settings, "Lintrove", version.c_str());
  g_signal_connect(view, "context-menu", G_CALLBACK(suppressContextMenu), nullptr);

  if (transparent) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
  }
  return view;
}

void confinePageView(WebKitWebView* view, const std::string& origin) {
  g_signal_connect_data(
      view, "decide-policy", G_CALLBACK(decidePolicy), new std::string(origin),
      [](gpointer data, GClosure*) { delete static_cast<std::string*>(data); }, GConnectFlags(0));
  g_signal_connect(view, "create", G_CALLBACK(createNewWindow), nullptr);
}

}  // namespace lintrove
