#pragma once
// The glue put into the page's main frame before its own scripts: all the page
// itself knows of the native side. The protocol on top of it (call ids,
// settling promises, pieces, stops, rebuilding short records) is the page's
// own, in frontend/src/bridge.js.
//
// The glue defines `window.lintrove`, frozen:
//   methods   the names of the methods the page may call
//   post(t)   sends one message text to the native side (see page_message.h);
//             it leaves as a window message tagged kPageMessageTag that only a
//             script of this window can send, for the backend to forward
//   listen(f) sets the page's receiver, once: the native side calls
//             window[kPageReceiverName](envelope), which answers what f answers
// Each envelope is one object (see delivery.h); the receiver answers whether
// the call is still wanted.
#include <string>
#include <vector>

namespace lintrove {

inline constexpr const char* kPageReceiverName = "__lintroveBridgeReceive";
inline constexpr const char* kPageMessageTag = "__lintroveBridgeCall";

std::string pageGlueScript(const std::vector<std::string>& methodNames);

// `text` with every `marker` in it replaced by `value`: how values are put
// into the scripts given to the page.
std::string replaceAll(std::string text, const std::string& marker, const std::string& value);

}  // namespace lintrove
