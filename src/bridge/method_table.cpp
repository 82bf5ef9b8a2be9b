#include "bridge/method_table.h"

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

class UnattendedCall final : public BridgeCall {
 public:
  std::stop_token stopToken() const override { return {}; }
  void sendPiece(std::string, PageForm) override {}
};

// The code unit of a \uXXXX escape starting at `at` (the backslash), or -1.
long escapedUnit(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t index = at + 2; index < at + 6; ++index) {
    const char c = text[index];
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return -1;
    }
    unit = unit * 16 + digit;
  }
  return unit;
}

bool isHighSurrogate(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The text with every escaped lone surrogate written as \ufffd. Backslashes
// occur only inside strings in JSON, and a backslash always starts an escape
// of its own, so a left-to-right walk over the escapes needs no other state.
std::optional<std::string> withLoneSurrogatesReplaced(std::string_view text) {
  std::optional<std::string> out;
  std::size_t copied = 0;
  for (std::size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at)) {
    const long unit = escapedUnit(text, at);
    if (unit < 0) {
      at += 2;  // some other escape, such as \\ or \"
      continue;
    }
    if (isHighSurrogate(unit) && isLowSurrogate(escapedUnit(text, at + 6))) {
      at += 12;
      continue;
    }
    if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
      if (!out) out.emplace();
      out->append(text.substr(copied, at - copied)).append("\\ufffd");
      copied = at + 6;
    }
    at += 6;
  }
  if (out) out->append(text.substr(copied));
  return out;
}

}  // namespace

BridgeCall& BridgeCall::unattended() {
  static UnattendedCall call;
  return call;
}

json parseLenientJson(std::string_view text) {
  if (const auto mended = withLoneSurrogatesReplaced(text)) {
    return json::parse(*mended, nullptr, /*allow_exceptions=*/false);
  }
  return json::parse(text, nullptr, /*allow_exceptions=*/false);
}

std::string decodeTextArgument(const json& value) {
  if (value.is_null()) return {};
  try {
    return value.get<std::string>();
  } catch (const json::exception& error) {
    throw BridgeArgumentError(error.what());
  }
}

BridgeTable::Method& BridgeTable::addRaw(const std::string& name, Method method) {
  return methods_.insert_or_assign(name, std::move(method)).first->second;
}

const BridgeTable::Method* BridgeTable::find(std::string_view name) const {
  const auto found = methods_.find(name);
  return found == methods_.end() ? nullptr : &found->second;
}

BridgeOutcome BridgeTable::call(std::string_view name, std::string_view argumentsJson,
                                std::ostream& diagnostics, BridgeCall& call) const {
  const Method* method = find(name);
  if (method == nullptr) {
    std::string text = "unknown method '" + std::string(name) + "'";
    diagnostics << text << '\n';
    return BridgeOutcome::reject(std::move(text));
  }

  json parsed = parseLenientJson(argumentsJson);
  if (!parsed.is_array()) {
    return rejectArguments("arguments are not a JSON array", diagnostics);
  }
  if (parsed.size() != method->parameterCount) {
    return rejectArguments("received " + std::to_string(parsed.size()) + " arguments to method '" +
                               method->qualifiedName + "', expected " +
                               std::to_string(method->parameterCount),
                           diagnostics);
  }
  Arguments arguments(std::make_move_iterator(parsed.begin()),
                      std::make_move_iterator(parsed.end()));
  try {
    return method->invoke(arguments, call);
  } catch (const BridgeArgumentError& error) {
    return rejectArguments(error.what(), diagnostics);
  } catch (const std::exception& error) {
    diagnostics << "method '" << method->qualifiedName << "' failed: " << error.what() << '\n';
  } catch (...) {
    diagnostics << "method '" << method->qualifiedName << "' failed\n";
  }
  // The page ignores failures, but its promise should still settle.
  return BridgeOutcome::reject("internal error in method '" + method->qualifiedName + "'");
}

}  // namespace lintrove
