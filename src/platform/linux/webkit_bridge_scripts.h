#pragma once
// The scripts that put the bridge into the page before any of its own scripts.
#include <string>
#include <vector>

namespace lintrove {

// Name of the isolated script world that holds the native message handler.
inline constexpr const char* kBridgeWorldName = "lintrove-bridge";
// Name of the message handler inside that world.
inline constexpr const char* kBridgeHandlerName = "lintroveBridge";
// Name of the page's function that takes the parts of call outcomes.
inline constexpr const char* kBridgeReceiverName = "__lintroveBridgeReceive";

// For the page's own world: defines window.lintrove.App with one function per method.
std::string pageWorldBridgeScript(const std::vector<std::string>& methodNames);

// For the isolated world: forwards the page's call messages to the native handler.
std::string isolatedWorldBridgeScript();

}  // namespace lintrove
