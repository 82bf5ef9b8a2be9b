#pragma once
// The methods the page may call: a table of methods by name, the decoding of
// their JSON arguments with the rejection texts the page relies on, and the
// encoding of what they give back.
//
// A method may also take the call itself (BridgeCall&) as its first parameter.
// Through it the method can:
//  - send later pieces of its answer before it settles (call.sendPiece): each
//    piece is one JSON value that reaches the page in order, before the final
//    answer, through the onPiece callback of the page's call (see
//    frontend/src/bridge.js). A search can so show its name rows first and
//    settle with the whole list once its content pass ends.
//  - see whether the page still waits (call.stopToken()): stop is requested
//    when the page stops the call, reloads, or drops its answer; a method that
//    sees it may end early, and whatever it then answers is dropped.
// Pieces and the final answer may be sent from the method's own thread only.
#include <cstddef>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace lintrove {

// How the page rebuilds the values of a call's answer before handing them on.
enum class PageForm {
  AsIs,
  // A search's answer, {count, records}, in which some records are [path,
  // snippet]: the page rebuilds each into {path, name, dir, snippet},
  // splitting the path at its last '/'.
  ShortRecords,
};

// The settled state of one call: a rejection text, or the value as one JSON
// text.
struct BridgeOutcome {
  std::optional<std::string> rejection;
  std::string json;
  PageForm form = PageForm::AsIs;

  static BridgeOutcome reject(std::string text) { return {std::move(text), {}}; }
  static BridgeOutcome resolve(std::string json, PageForm form = PageForm::AsIs) {
    return {std::nullopt, std::move(json), form};
  }
  static BridgeOutcome resolveNull() { return resolve("null"); }
};

// One running call as its method sees it.
class BridgeCall {
 public:
  virtual ~BridgeCall() = default;
  // Requested once the page no longer waits for the answer.
  virtual std::stop_token stopToken() const = 0;
  // Sends one JSON value to the page ahead of the answer. Ignored once the
  // page no longer waits.
  virtual void sendPiece(std::string json, PageForm form = PageForm::AsIs) = 0;

  // A call nobody waits on pieces of and nobody stops (scripts, tests).
  static BridgeCall& unattended();
};

class BridgeTable {
 public:
  using Arguments = std::vector<nlohmann::json>;
  // Called with exactly `parameterCount` arguments; may throw.
  using Invoker = std::function<BridgeOutcome(const Arguments&, BridgeCall&)>;

  struct Method {
    std::string qualifiedName;
    std::size_t parameterCount = 0;
    Invoker invoke;
    // When not 0, at most this many calls of the method run at once; the rest
    // wait their turn without holding a thread.
    std::size_t maxRunning = 0;
  };

  // Exposes a callable whose parameters are texts, optionally after a leading
  // BridgeCall&, and whose result is nothing, a text, an optional error text,
  // or a ready BridgeOutcome.
  template <typename Result, typename... Params>
  Method& add(const std::string& name, std::string qualifiedName,
              std::function<Result(Params...)> method);

  // Exposes a method that decodes its own arguments (for wrappers).
  Method& addRaw(const std::string& name, Method method);

  // Runs one call on the calling thread: decodes `argumentsJson` (a JSON array),
  // calls the method and encodes its outcome. Argument errors and methods that
  // throw are reported on `diagnostics`; neither escapes as an exception.
  BridgeOutcome call(std::string_view name, std::string_view argumentsJson,
                     std::ostream& diagnostics, BridgeCall& call = BridgeCall::unattended()) const;

  const Method* find(std::string_view name) const;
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

// Parses a JSON text in which a \u escape of a lone surrogate (which the page's
// JSON.stringify writes for a string holding half a pair) stands for U+FFFD,
// as the page's own text shows it. Discarded (is_discarded()) when invalid.
nlohmann::json parseLenientJson(std::string_view text);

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
    return BridgeOutcome::resolve(nlohmann::json(result).dump());
  }
}

template <typename... Params>
struct TextParameters {
  static_assert((std::is_same_v<Decayed<Params>, std::string> && ...),
                "bridge parameters are texts");
  static constexpr std::size_t count = sizeof...(Params);

  template <typename Method, typename... Leading>
  static BridgeOutcome invoke(const Method& method, const BridgeTable::Arguments& arguments,
                              Leading&... leading) {
    return invokeIndexed(method, arguments, std::index_sequence_for<Params...>{}, leading...);
  }

  template <typename Method, std::size_t... Index, typename... Leading>
  static BridgeOutcome invokeIndexed(const Method& method, const BridgeTable::Arguments& arguments,
                                     std::index_sequence<Index...>, Leading&... leading) {
    // Decode every argument before the call, left to right.
    std::vector<std::string> texts{decodeTextArgument(arguments[Index])...};
    using Result = decltype(method(leading..., texts[Index]...));
    if constexpr (std::is_void_v<Result>) {
      method(leading..., texts[Index]...);
      return BridgeOutcome::resolveNull();
    } else {
      return encodeResult(method(leading..., texts[Index]...));
    }
  }
};

template <typename... Params>
struct Binding : TextParameters<Params...> {
  template <typename Method>
  static BridgeOutcome run(const Method& method, const BridgeTable::Arguments& arguments,
                           BridgeCall&) {
    return TextParameters<Params...>::invoke(method, arguments);
  }
};

template <typename... Params>
struct Binding<BridgeCall&, Params...> : TextParameters<Params...> {
  template <typename Method>
  static BridgeOutcome run(const Method& method, const BridgeTable::Arguments& arguments,
                           BridgeCall& call) {
    return TextParameters<Params...>::invoke(method, arguments, call);
  }
};

}  // namespace bridge_detail

template <typename Result, typename... Params>
BridgeTable::Method& BridgeTable::add(const std::string& name, std::string qualifiedName,
                                      std::function<Result(Params...)> method) {
  using Binding = bridge_detail::Binding<Params...>;
  return addRaw(name, {std::move(qualifiedName), Binding::count,
                       [method = std::move(method)](const Arguments& arguments, BridgeCall& call) {
                         return Binding::run(method, arguments, call);
                       }});
}

}  // namespace lintrove
