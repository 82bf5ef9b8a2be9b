#include "core/bridge_contract.h"

#include <algorithm>
#include <exception>

namespace lintrove {

namespace {

using nlohmann::json;

const std::string kArgumentErrorPrefix = "error parsing arguments: ";

BridgeOutcome rejectArguments(const std::string& detail, std::ostream& diagnostics) {
  std::string text = kArgumentErrorPrefix + detail;
  diagnostics << text << '\n';
  return BridgeOutcome::reject(std::move(text));
}

}  // namespace

std::string decodeTextArgument(const json& value) {
  if (value.is_null()) return {};
  try {
    return value.get<std::string>();
  } catch (const json::exception& error) {
    throw BridgeArgumentError(error.what());
  }
}

void BridgeTable::addRaw(const std::string& name, Method method) {
  methods_.insert_or_assign(name, std::move(method));
}

BridgeOutcome BridgeTable::call(std::string_view name, std::string_view argumentsJson,
                                std::ostream& diagnostics) const {
  const auto found = methods_.find(name);
  if (found == methods_.end()) {
    std::string text = "unknown method '" + std::string(name) + "'";
    diagnostics << text << '\n';
    return BridgeOutcome::reject(std::move(text));
  }
  const Method& method = found->second;

  json parsed = json::parse(argumentsJson, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_array()) {
    return rejectArguments("arguments are not a JSON array", diagnostics);
  }
  if (parsed.size() != method.parameterCount) {
    return rejectArguments("received " + std::to_string(parsed.size()) + " arguments to method '" +
                               method.qualifiedName + "', expected " +
                               std::to_string(method.parameterCount),
                           diagnostics);
  }
  Arguments arguments(std::make_move_iterator(parsed.begin()),
                      std::make_move_iterator(parsed.end()));
  try {
    return method.invoke(arguments);
  } catch (const BridgeArgumentError& error) {
    return rejectArguments(error.what(), diagnostics);
  } catch (const std::exception& error) {
    diagnostics << "method '" << method.qualifiedName << "' failed: " << error.what() << '\n';
  } catch (...) {
    diagnostics << "method '" << method.qualifiedName << "' failed\n";
  }
  // The page ignores failures, but its promise should still settle.
  return BridgeOutcome::reject("internal error in method '" + method.qualifiedName + "'");
}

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

std::optional<BridgeRequest> parseBridgeRequest(std::string_view message) {
  const json parsed = json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return std::nullopt;
  const auto text = [&parsed](const char* key) -> const std::string* {
    const auto found = parsed.find(key);
    return found != parsed.end() && found->is_string() ? found->get_ptr<const std::string*>()
                                                       : nullptr;
  };
  const std::string* id = text("id");
  const std::string* method = text("method");
  const std::string* arguments = text("args");
  if (id == nullptr || method == nullptr || arguments == nullptr || !isBridgeCallId(*id)) {
    return std::nullopt;
  }
  return BridgeRequest{*id, *method, *arguments};
}

}  // namespace lintrove
