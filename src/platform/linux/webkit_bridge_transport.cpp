#include "platform/linux/webkit_bridge_transport.h"

#include <iostream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "platform/linux/gtk_next_paint.h"
#include "platform/linux/webkit_bridge_scripts.h"

namespace lintrove {

namespace {

constexpr auto kReplaceInvalidUtf8 = nlohmann::json::error_handler_t::replace;
constexpr std::size_t kPartsInFlight = 2;
// How long the rest of a list waits for the window to paint its head.
constexpr guint kHeadPaintWaitMs = 50;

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
  std::size_t next = 0;        // index of the part to send
  std::size_t unsettled = 0;   // parts sent that the page has not yet reported taking
  bool abandoned = false;      // the page no longer waits for the call
  bool laterPartsDue = false;  // the outcome's later parts are still being made

  std::size_t count() const { return outcome.rejection ? 1 : outcome.parts.size(); }
  bool allSent() const { return abandoned || (!laterPartsDue && next == count()); }
  // Only a head goes before the count of parts is known.
  bool hasPartToSend() const {
    return !abandoned && next < count() && (!laterPartsDue || sendsHead());
  }
  bool sendsHead() const { return next == 0 && outcome.headOfListLength > 0; }
  // The head is with the page, which has yet to draw it.
  bool waitsForHead() const { return next == 1 && outcome.headOfListLength > 0 && unsettled > 0; }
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
    auto laterParts = std::exchange(outcome.laterParts, {});
    // Made here, then touched only on the main thread, to which the queue hands it.
    auto delivery = std::make_shared<Delivery>(Delivery{this, request.id, std::move(outcome)});
    delivery->laterPartsDue = static_cast<bool>(laterParts);
    queue_.post([delivery] { delivery->transport->finishCall(delivery); });
    if (laterParts) {
      auto parts = std::make_shared<std::vector<std::string>>(laterParts());
      queue_.post([delivery, parts] { addLaterParts(delivery, std::move(*parts)); });
    }
  }).detach();
}

void BridgeTransport::finishCall(const std::shared_ptr<Delivery>& delivery) {
  // Every resolved call carries a value, if only null.
  BridgeOutcome& outcome = delivery->outcome;
  if (!outcome.rejection && outcome.parts.empty() && !delivery->laterPartsDue) {
    outcome.parts.push_back("null");
  }
  sendWhatFits(delivery);
}

void BridgeTransport::addLaterParts(const std::shared_ptr<Delivery>& delivery,
                                    std::vector<std::string> parts) {
  std::vector<std::string>& all = delivery->outcome.parts;
  all.insert(all.end(), std::make_move_iterator(parts.begin()),
             std::make_move_iterator(parts.end()));
  delivery->laterPartsDue = false;
  finishedOrSendMore(delivery);
}

// The page takes each part in as its message arrives. A small number in
// flight keeps it supplied without flooding its message queue, which it works
// through without painting. A head travels alone: the rest follows once the
// page has drawn it.
void BridgeTransport::sendWhatFits(const std::shared_ptr<Delivery>& delivery) {
  while (delivery->hasPartToSend() && delivery->unsettled < kPartsInFlight &&
         !delivery->waitsForHead()) {
    sendPart(delivery);
  }
}

void BridgeTransport::sendPart(const std::shared_ptr<Delivery>& delivery) {
  const BridgeOutcome& outcome = delivery->outcome;
  const bool rejected = outcome.rejection.has_value();
  // Every part is a JSON text made by our encoders, so the script is a call
  // with one JSON value and nothing a file name could change. The part is
  // wrapped where it lies: encoded parts leave room for that.
  const bool listHead = delivery->sendsHead();
  // A head may leave before the parts after it have been made; the page reads
  // the count from those.
  const std::size_t count = delivery->laterPartsDue ? 0 : delivery->count();
  const std::string head =
      std::string(listHead ? "return " : "") + kBridgeReceiverName + "({\"id\":\"" + delivery->id +
      "\",\"index\":" + std::to_string(delivery->next) + ",\"count\":" + std::to_string(count) +
      ",\"outcome\":\"" + (rejected ? "reject" : "resolve") +
      "\",\"shortRecords\":" + (outcome.shortRecords ? "true" : "false") +
      (listHead ? ",\"headOfListLength\":" + std::to_string(outcome.headOfListLength) : "") +
      ",\"value\":";
  std::string script =
      rejected ? nlohmann::json(*outcome.rejection).dump(-1, ' ', false, kReplaceInvalidUtf8)
               : std::exchange(delivery->outcome.parts[delivery->next], {});
  script.insert(0, head);
  script += "})";
  ++delivery->next;
  ++delivery->unsettled;
  auto* held = new std::shared_ptr<Delivery>(delivery);
  if (listHead) {
    // The receiver answers a head once the page has drawn it: as a function
    // body, the script's promise is awaited before the rest is sent.
    webkit_web_view_call_async_javascript_function(
        delivery->transport->view_, script.c_str(), static_cast<gssize>(script.size()), nullptr,
        nullptr, nullptr, nullptr, &BridgeTransport::onHeadTaken, held);
  } else {
    webkit_web_view_evaluate_javascript(delivery->transport->view_, script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, &BridgeTransport::onPartTaken, held);
  }
}

void BridgeTransport::onPartTaken(GObject* view, GAsyncResult* result, gpointer held) {
  GError* error = nullptr;
  JSCValue* taken =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  g_clear_error(&error);
  partSettled(held, taken);
}

void BridgeTransport::onHeadTaken(GObject* view, GAsyncResult* result, gpointer held) {
  GError* error = nullptr;
  JSCValue* taken =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  g_clear_error(&error);
  // The page has drawn the head, and its frame is on its way to the window,
  // or already here waiting for the window's next paint. Handing WebKit the
  // rest takes this thread tens of milliseconds, which would hold that paint
  // back; so the rest waits for it.
  afterNextPaint(GTK_WIDGET(view), kHeadPaintWaitMs, [held, taken] { partSettled(held, taken); });
}

void BridgeTransport::partSettled(gpointer held, JSCValue* taken) {
  const std::unique_ptr<std::shared_ptr<Delivery>> owner(
      static_cast<std::shared_ptr<Delivery>*>(held));
  Delivery& delivery = **owner;
  // A page that was reloaded meanwhile, or that has already failed the call,
  // wants no more of it.
  const bool wanted =
      taken != nullptr && jsc_value_is_boolean(taken) && jsc_value_to_boolean(taken);
  if (taken != nullptr) g_object_unref(taken);
  if (!wanted) delivery.abandoned = true;
  --delivery.unsettled;
  finishedOrSendMore(*owner);
}

void BridgeTransport::finishedOrSendMore(const std::shared_ptr<Delivery>& delivery) {
  if (!delivery->allSent()) {
    sendWhatFits(delivery);
  } else if (delivery->unsettled == 0) {
    delivery->transport->startedIds_.erase(delivery->id);
  }
}

}  // namespace lintrove
