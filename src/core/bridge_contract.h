#pragma once
// The contract between the page and the native methods it may call: a table of
// methods by name, the decoding of their JSON arguments with the rejection
// texts the page relies on, and the encoding of what they give back.
#include <cstddef>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace lintrove {

// Long lists travel to the page in parts of about this size, so that neither
// side handles one huge text at once.
inline constexpr std::size_t kBridgePartBytes = 1 << 19;

// A long list's first part is its head, this many records: as many as the page
// draws rows, so that it can draw them before the rest has arrived.
inline constexpr std::size_t kBridgeHeadRecords = 50;

// The settled state of one call: a rejection text, or the value as JSON. A
// value is one JSON text, or for a long list several JSON arrays whose
// concatenation is the list.
struct BridgeOutcome {
  std::optional<std::string> rejection;
  std::vector<std::string> parts;
  // The list holds search records, some of them in their short form (see
  // RecordForm), which the page's side rebuilds into objects.
  bool shortRecords = false;
  // When not 0, the first part is the head of a list of this many records
  // (see kBridgeHeadRecords).
  std::size_t headOfListLength = 0;
  // When set, makes the parts that follow those above. It runs on the call's
  // thread once those have been handed on, so that a long list's head is on
  // its way while the rest is still being encoded.
  std::function<std::vector<std::string>()> laterParts{};

  static BridgeOutcome reject(std::string text) { return {std::move(text), {}}; }
  static BridgeOutcome resolve(std::vector<std::string> jsonParts) {
    return {std::nullopt, std::move(jsonParts)};
  }
  static BridgeOutcome resolveShortRecords(std::vector<std::string> jsonParts) {
    return {std::nullopt, std::move(jsonParts), true};
  }
  static BridgeOutcome resolveNull() { return resolve({"null"}); }
};

class BridgeTable {
 public:
  using Arguments = std::vector<nlohmann::json>;
  // Called with exactly `parameterCount` arguments; may throw.
  using Invoker = std::function<BridgeOutcome(const Arguments&)>;

  struct Method {
    std::string qualifiedName;
    std::size_t parameterCount = 0;
    Invoker invoke;
  };

  // Exposes a callable whose parameters are texts and whose result is nothing,
  // a text, an optional error text, or a ready BridgeOutcome.
  template <typename Result, typename... Params>
  void add(const std::string& name, std::string qualifiedName,
           std::function<Result(Params...)> method);

  // Exposes a method that decodes its own arguments (for wrappers).
  void addRaw(const std::string& name, Method method);

  // Runs one call on the calling thread: decodes `argumentsJson` (a JSON array),
  // calls the method and encodes its outcome. Argument errors and methods that
  // throw are reported on `diagnostics`; neither escapes as an exception.
  BridgeOutcome call(std::string_view name, std::string_view argumentsJson,
                     std::ostream& diagnostics) const;

  const std::map<std::string, Method, std::less<>>& methods() const { return methods_; }

 private:
  std::map<std::string, Method, std::less<>> methods_;
};

// An argument that does not fit its parameter; what() is the JSON decoder's message.
class BridgeArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text parameter: a JSON string gives that text, null the empty text; any
// other value throws BridgeArgumentError.
std::string decodeTextArgument(const nlohmann::json& value);

namespace bridge_detail {

template <typename Param>
using Decayed = std::remove_cvref_t<Param>;

template <typename Result>
BridgeOutcome encodeResult(Result&& result) {
  using R = std::remove_cvref_t<Result>;
  if constexpr (std::is_same_v<R, BridgeOutcome>) {
    return std::forward<Result>(result);
  } else if constexpr (std::is_same_v<R, std::optional<std::string>>) {
    // A method whose only result is an error.
    return result ? BridgeOutcome::reject(*result) : BridgeOutcome::resolveNull();
  } else {
    static_assert(std::is_same_v<R, std::string>, "unsupported bridge result type");
    return BridgeOutcome::resolve({nlohmann::json(result).dump()});
  }
}

template <typename Result, typename... Params, std::size_t... Index>
BridgeOutcome invokeDecoded(const std::function<Result(Params...)>& method,
                            const BridgeTable::Arguments& arguments,
                            std::index_sequence<Index...>) {
  static_assert((std::is_same_v<Decayed<Params>, std::string> && ...),
                "bridge parameters are texts");
  // Decode every argument before the call, left to right.
  std::vector<std::string> texts{decodeTextArgument(arguments[Index])...};
  if constexpr (std::is_void_v<Result>) {
    method(texts[Index]...);
    return BridgeOutcome::resolveNull();
  } else {
    return encodeResult(method(texts[Index]...));
  }
}

}  // namespace bridge_detail

template <typename Result, typename... Params>
void BridgeTable::add(const std::string& name, std::string qualifiedName,
                      std::function<Result(Params...)> method) {
  addRaw(name, {std::move(qualifiedName), sizeof...(Params),
                [method = std::move(method)](const Arguments& arguments) {
                  return bridge_detail::invokeDecoded(method, arguments,
                                                      std::index_sequence_for<Params...>{});
                }});
}

// Who sent a bridge message. The page may call only from its main frame while
// that frame shows a document of the page's own origin.
struct BridgeCaller {
  bool mainFrame = false;
  std::string origin;
};

// The diagnostic line for a refused caller, or nothing when it may call.
std::optional<std::string> refusedCallerMessage(const BridgeCaller& caller,
                                                std::string_view pageOrigin);

// One call as the page sends it.
struct BridgeRequest {
  std::string id;  // 32 lower-case hex digits, chosen at random by the page
  std::string method;
  std::string argumentsJson;
};

// Reads a call message: {"id": ..., "method": ..., "args": "<JSON array text>"}.
// Nothing for a message that is not one.
std::optional<BridgeRequest> parseBridgeRequest(std::string_view message);

bool isBridgeCallId(std::string_view id);

}  // namespace lintrove
