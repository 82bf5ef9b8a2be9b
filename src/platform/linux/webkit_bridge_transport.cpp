#include "platform/linux/webkit_bridge_transport.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <utility>

#include "bridge/page_glue.h"

namespace lintrove {

namespace {

// Name of the isolated script world that holds the native message handler,
// and of the handler inside it.
constexpr const char* kBridgeWorldName = "lintrove-bridge";
constexpr const char* kBridgeHandlerName = "lintroveBridge";

// The script-message signals do not say which frame sent a message, and page
// scripts must not reach the handler directly: this script, in an isolated
// world of the top frame only, forwards the glue's window messages, which only
// a script of this window can send (event.source === window).
constexpr const char* kForwarderScript = R"js(
(() => {
  const TAG = __TAG__;
  const handler = window.webkit.messageHandlers.__HANDLER__;
  window.addEventListener('message', (event) => {
    if (event.source !== window || event.data === null || typeof event.data !== 'object') return;
    const message = event.data[TAG];
    if (typeof message !== 'string') return;
    handler.postMessage(JSON.stringify({ message, mainFrame: window === window.top }));
  });
})();
)js";

std::string forwarderScript() {
  return replaceAll(replaceAll(kForwarderScript, "__TAG__", nlohmann::json(kPageMessageTag).dump()),
                    "__HANDLER__", kBridgeHandlerName);
}

using Done = std::function<void(bool)>;

bool isTrue(JSCValue* value) {
  const bool yes = value != nullptr && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
  if (value != nullptr) g_object_unref(value);
  return yes;
}

// Completes a script run: only the value `true` counts as done.
void onScriptFinished(GObject* view, GAsyncResult* result, gpointer done) {
  const std::unique_ptr<Done> owned(static_cast<Done*>(done));
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  g_clear_error(&error);
  (*owned)(isTrue(value));
}

}  // namespace

std::string originOfUri(const char* uri) {
  if (uri == nullptr) return {};
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr || g_uri_get_host(parsed) == nullptr || *g_uri_get_host(parsed) == '\0') {
    if (parsed != nullptr) g_uri_unref(parsed);
    return uri;
  }
  std::string origin = std::string(g_uri_get_scheme(parsed)) + "://" + g_uri_get_host(parsed);
  if (g_uri_get_port(parsed) != -1) origin += ":" + std::to_string(g_uri_get_port(parsed));
  g_uri_unref(parsed);
  return origin;
}

WebKitBridgeTransport::WebKitBridgeTransport(const BridgeTable& table, MainThreadQueue& queue,
                                             std::string pageOrigin)
    : queue_(queue), host_(table, *this, std::move(pageOrigin)) {}

template <typename... Args>
std::function<void(Args...)> WebKitBridgeTransport::whileAttached(
    std::function<void(Args...)> callback) const {
  return [attached = attached_, callback = std::move(callback)](Args... args) {
    if (*attached) callback(args...);
  };
}

void WebKitBridgeTransport::attach(WebKitUserContentManager* manager, WebKitWebView* view) {
  view_ = view;
  manager_ = manager;
  *attached_ = true;
  const std::string forwarder = forwarderScript();
  WebKitUserScript* isolated = webkit_user_script_new_for_world(
      forwarder.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorldName, nullptr, nullptr);
  const std::string glue = host_.documentStartScript();
  WebKitUserScript* pageGlue =
      webkit_user_script_new(glue.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, isolated);
  webkit_user_content_manager_add_script(manager, pageGlue);
  webkit_user_script_unref(isolated);
  webkit_user_script_unref(pageGlue);

  const std::string signal = std::string("script-message-received::") + kBridgeHandlerName;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(&WebKitBridgeTransport::onMessage), this);
  webkit_user_content_manager_register_script_message_handler_in_world(manager, kBridgeHandlerName,
                                                                       kBridgeWorldName);
  g_signal_connect(view, "load-changed", G_CALLBACK(&WebKitBridgeTransport::onLoadChanged), this);
}

void WebKitBridgeTransport::detach() {
  if (!*attached_) return;
  *attached_ = false;
  g_signal_handlers_disconnect_by_data(manager_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  host_.stopCalls();
}

void WebKitBridgeTransport::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_COMMITTED)
    static_cast<WebKitBridgeTransport*>(self)->host_.pageReplaced();
}

void WebKitBridgeTransport::onMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                      gpointer self) {
  JSCValue* message = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(message)) return;
  g_autofree char* text = jsc_value_to_string(message);
  static_cast<WebKitBridgeTransport*>(self)->accept(text);
}

void WebKitBridgeTransport::accept(const std::string& forwarded) {
  const nlohmann::json parsed = nlohmann::json::parse(forwarded, nullptr, false);
  if (!parsed.is_object()) return;
  // The page sees frames only through the isolated script; the origin is the
  // main frame's address as the web view knows it.
  const BridgeCaller caller{parsed.value("mainFrame", false),
                            originOfUri(webkit_web_view_get_uri(view_))};
  host_.receive(parsed.value("message", std::string()), caller);
}

void WebKitBridgeTransport::runOnMainThread(std::function<void()> task) {
  queue_.post(std::move(task));
}

void WebKitBridgeTransport::evaluate(std::string script, std::function<void(bool)> done) {
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, &onScriptFinished,
                                      new Done(whileAttached(std::move(done))));
}

}  // namespace lintrove
