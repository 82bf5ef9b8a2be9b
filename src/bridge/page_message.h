#pragma once
// What the page sends: calls, and stops of calls it no longer waits for.
// The page's glue posts each as one JSON text (see page_glue.h):
//   {"id": <call id>, "method": <name>, "args": "<JSON array text>"}
//   {"id": <call id>, "stop": true}
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace lintrove {

// Who sent a page message. The page may call only from its main frame while
// that frame shows a document of the page's own origin.
struct BridgeCaller {
  bool mainFrame = false;
  std::string origin;
};

// The diagnostic line for a refused caller, or nothing when it may call.
std::optional<std::string> refusedCallerMessage(const BridgeCaller& caller,
                                                std::string_view pageOrigin);

struct BridgeRequest {
  std::string id;  // 32 lower-case hex digits, chosen at random by the page
  std::string method;
  std::string argumentsJson;
};

struct BridgeStop {
  std::string id;
};

using PageMessage = std::variant<BridgeRequest, BridgeStop>;

// Nothing for a text that is neither message.
std::optional<PageMessage> parsePageMessage(std::string_view message);

bool isBridgeCallId(std::string_view id);

}  // namespace lintrove
