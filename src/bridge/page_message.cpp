#include "bridge/page_message.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace lintrove {

std::optional<std::string> refusedCallerMessage(const BridgeCaller& caller,
                                                std::string_view pageOrigin) {
  if (!caller.mainFrame) return "Blocked request from not main frame";
  if (caller.origin != pageOrigin) {
    return "Blocked request from unauthorized origin: " + caller.origin;
  }
  return std::nullopt;
}

bool isBridgeCallId(std::string_view id) {
  return id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::optional<PageMessage> parsePageMessage(std::string_view message) {
  using nlohmann::json;
  const json parsed = json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return std::nullopt;
  const auto text = [&parsed](const char* key) -> const std::string* {
    const auto found = parsed.find(key);
    return found != parsed.end() && found->is_string() ? found->get_ptr<const std::string*>()
                                                       : nullptr;
  };
  const std::string* id = text("id");
  if (id == nullptr || !isBridgeCallId(*id)) return std::nullopt;
  if (const auto stop = parsed.find("stop"); stop != parsed.end()) {
    if (stop->is_boolean() && stop->get<bool>() && parsed.size() == 2) return BridgeStop{*id};
    return std::nullopt;
  }
  const std::string* method = text("method");
  const std::string* arguments = text("args");
  if (method == nullptr || arguments == nullptr) return std::nullopt;
  return BridgeRequest{*id, *method, *arguments};
}

}  // namespace lintrove
