#pragma once
// The exported methods of App as the page sees them.
#include "app/app.h"
#include "bridge/method_table.h"

namespace lintrove {

// The methods the page may call, bound to `app`, which must outlive the table.
BridgeTable makeAppBridge(App& app);

}  // namespace lintrove
