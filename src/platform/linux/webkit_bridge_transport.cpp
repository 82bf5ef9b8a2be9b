#include "platform/linux/webkit_bridge_transport.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/linux/webkit_bridge_scripts.h"
#include "platform/linux/webkit_uri_response.h"

namespace lintrove {

namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";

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

void BridgeTransport::startCall(BridgeRequest request) {
  Answer& answer = answers_[request.id];
  if (answer.started) {
    std::cerr << "Dropped a bridge call that reuses the id " << request.id << '\n';
    return;
  }
  answer.started = true;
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
  Answer& answer = answers_[id];
  answer.served.assign(outcome.rejection ? 1 : outcome.parts.size(), false);
  answer.outcome = std::move(outcome);
  auto waiting = std::exchange(answer.waiting, {});
  for (auto& [part, request] : waiting) {
    // servePart may erase the entry once the last part is out.
    auto found = answers_.find(id);
    if (found == answers_.end()) {
      finishSchemeRequestNotFound(request);
    } else {
      servePart(id, found->second, part, request);
    }
    g_object_unref(request);
  }
}

void BridgeTransport::serveAnswer(WebKitURISchemeRequest* request, std::string_view idAndPart) {
  const std::size_t slash = idAndPart.find('/');
  std::size_t part = 0;
  const std::string_view partText =
      slash == std::string_view::npos ? std::string_view() : idAndPart.substr(slash + 1);
  const auto [end, error] =
      std::from_chars(partText.data(), partText.data() + partText.size(), part);
  const std::string id(idAndPart.substr(0, slash));
  if (!isBridgeCallId(id) || partText.empty() || error != std::errc() ||
      end != partText.data() + partText.size()) {
    finishSchemeRequestNotFound(request);
    return;
  }
  Answer& answer = answers_[id];
  if (!answer.outcome) {
    // The call is still running (or its message has not arrived yet): hold the request.
    if (answer.waiting.contains(part)) {
      finishSchemeRequestNotFound(request);
      return;
    }
    answer.waiting.emplace(part, WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
    return;
  }
  servePart(id, answer, part, request);
}

void BridgeTransport::servePart(const std::string& id, Answer& answer, std::size_t part,
                                WebKitURISchemeRequest* request) {
  BridgeOutcome& outcome = *answer.outcome;
  const std::size_t count = answer.served.size();
  if (part >= count || answer.served[part]) {
    finishSchemeRequestNotFound(request);
    return;
  }
  answer.served[part] = true;
  if (outcome.rejection) {
    finishSchemeRequest(request, 200, kJsonType,
                        takeIntoBytes(nlohmann::json(*outcome.rejection).dump()),
                        {{"X-Bridge-Outcome", "reject"}, {"X-Bridge-Parts", "1"}});
  } else {
    // Each part goes out once; the response takes the text over without a copy.
    finishSchemeRequest(
        request, 200, kJsonType, takeIntoBytes(std::move(outcome.parts[part])),
        {{"X-Bridge-Outcome", "resolve"}, {"X-Bridge-Parts", std::to_string(count)}});
  }
  if (std::find(answer.served.begin(), answer.served.end(), false) == answer.served.end()) {
    answers_.erase(id);
  }
}

}  // namespace lintrove
