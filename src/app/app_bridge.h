#pragma once
// The exported methods of App as the page sees them.
#include "app/app.h"
#include "core/bridge_contract.h"

namespace lintrove {

// What the page receives for a search answer: JSON null, or the list in parts.
BridgeOutcome searchOutcome(SearchAnswer answer);

// The methods the page may call, bound to `app`, which must outlive the table.
BridgeTable makeAppBridge(App& app);

}  // namespace lintrove
