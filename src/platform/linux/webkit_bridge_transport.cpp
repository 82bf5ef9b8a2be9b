#include "platform/linux/webkit_bridge_transport.h"

#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/linux/webkit_bridge_scripts.h"

namespace lintrove {

namespace {

constexpr auto kReplaceInvalidUtf8 = nlohmann::json::error_handler_t::replace;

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

BridgeTransport::BridgeTransport(const BridgeTable& table, MainThreadQueue& queue,
                                 std::string pageOrigin)
    : table_(table), queue_(queue), pageOrigin_(std::move(pageOrigin)) {}

void BridgeTransport::attach(WebKitUserContentManager* manager, WebKitWebView* view) {
  view_ = view;
  std::vector<std::string> names;
  for (const auto& [name, method] : table_.methods()) names.push_back(name);

  const std::string isolated = isolatedWorldBridgeScript();
  WebKitUserScript* forwarder = webkit_user_script_new_for_world(
      isolated.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorldName, nullptr, nullptr);
  const std::string pageScript = pageWorldBridgeScript(names);
  WebKitUserScript* bridgeObject =
      webkit_user_script_new(pageScript.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, forwarder);
  webkit_user_content_manager_add_script(manager, bridgeObject);
  webkit_user_script_unref(forwarder);
  webkit_user_script_unref(bridgeObject);

  const std::string signal = std::string("script-message-received::") + kBridgeHandlerName;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(&BridgeTransport::onMessage), this);
  webkit_user_content_manager_register_script_message_handler_in_world(manager, kBridgeHandlerName,
                                                                       kBridgeWorldName);
}

void BridgeTransport::onMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                gpointer self) {
  JSCValue* message = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(message)) return;
  char* text = jsc_value_to_string(message);
  static_cast<BridgeTransport*>(self)->accept(text);
  g_free(text);
}

void BridgeTransport::accept(const std::string& envelope) {
  const nlohmann::json parsed = nlohmann::json::parse(envelope, nullptr, false);
  if (!parsed.is_object()) return;
  // The page sees frames only through the isolated script; the origin is the
  // main frame's address as the web view knows it.
  BridgeCaller caller{parsed.value("mainFrame", false),
                      originOfUri(webkit_web_view_get_uri(view_))};
  if (auto refused = refusedCallerMessage(caller, pageOrigin_)) {
    std::cerr << *refused << '\n';
    return;
  }
  std::optional<BridgeRequest> request = parseBridgeRequest(parsed.value("call", std::string()));
  if (!request) {
    std::cerr << "Dropped a malformed bridge message\n";
    return;
  }
  startCall(std::move(*request));
}

// One call's outcome on its way to the page.
struct BridgeTransport::Delivery {
  BridgeTransport* transport;
  std::string id;
  BridgeOutcome outcome;
  std::size_t next = 0;  // index of the part to send
};

void BridgeTransport::startCall(BridgeRequest request) {
  if (!startedIds_.insert(request.id).second) {
    std::cerr << "Dropped a bridge call that reuses the id " << request.id << '\n';
    return;
  }
  std::thread([this, request = std::move(request)] {
    std::ostringstream diagnostics;
    BridgeOutcome outcome = table_.call(request.method, request.argumentsJson, diagnostics);
    if (const std::string text = diagnostics.str(); !text.empty()) std::cerr << text;
    auto shared = std::make_shared<BridgeOutcome>(std::move(outcome));
    queue_.post([this, id = request.id, shared] { finishCall(id, std::move(*shared)); });
  }).detach();
}

void BridgeTransport::finishCall(const std::string& id, BridgeOutcome outcome) {
  // Every resolved call carries a value, if only null.
  if (!outcome.rejection && outcome.parts.empty()) outcome.parts.push_back("null");
  sendPart(std::make_unique<Delivery>(Delivery{this, id, std::move(outcome)}));
}

void BridgeTransport::sendPart(std::unique_ptr<Delivery> delivery) {
  const BridgeOutcome& outcome = delivery->outcome;
  const bool rejected = outcome.rejection.has_value();
  const std::size_t count = rejected ? 1 : outcome.parts.size();
  std::string text =
      rejected ? nlohmann::json(*outcome.rejection).dump(-1, ' ', false, kReplaceInvalidUtf8)
               : std::exchange(delivery->outcome.parts[delivery->next], {});
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "id", "s", delivery->id.c_str());
  g_variant_dict_insert(&arguments, "index", "i", static_cast<gint32>(delivery->next));
  g_variant_dict_insert(&arguments, "count", "i", static_cast<gint32>(count));
  g_variant_dict_insert(&arguments, "outcome", "s", rejected ? "reject" : "resolve");
  g_variant_dict_insert(&arguments, "text", "s", text.c_str());
  text = {};
  ++delivery->next;
  const std::string body =
      std::string("return window.") + kBridgeReceiverName + "(id, index, count, outcome, text);";
  WebKitWebView* view = delivery->transport->view_;
  // WebKit reads the arguments without taking the floating reference, which
  // would leave every part's text behind: hold it here and drop it after.
  GVariant* argumentsVariant = g_variant_ref_sink(g_variant_dict_end(&arguments));
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), static_cast<gssize>(body.size()), argumentsVariant, nullptr, nullptr,
      nullptr, &BridgeTransport::onPartTaken, delivery.release());
  g_variant_unref(argumentsVariant);
}

void BridgeTransport::onPartTaken(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Delivery> delivery(static_cast<Delivery*>(data));
  GError* error = nullptr;
  JSCValue* more =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  // A page that was reloaded meanwhile no longer waits for the call.
  const bool wanted = more != nullptr && jsc_value_is_boolean(more) && jsc_value_to_boolean(more);
  if (more != nullptr) g_object_unref(more);
  g_clear_error(&error);
  if (wanted && delivery->next < delivery->outcome.parts.size()) {
    sendPart(std::move(delivery));
  } else {
    delivery->transport->startedIds_.erase(delivery->id);
  }
}

}  // namespace lintrove
