#pragma once
// The start of the application, one path for every executable that hosts it:
// the product and its test hosts differ only in what they hand in here.
#include <functional>
#include <string>

#include "core/bridge_contract.h"
#include "platform/window_shell.h"

namespace lintrove {

struct AppHost {
  // Address path of the page loaded first.
  std::string startPath = "/";
  // Given App's bridge table, the table the page gets (a test host adds methods).
  std::function<BridgeTable(BridgeTable)> bridge = [](BridgeTable table) { return table; };
  // Runs on the start-up thread once App's own start-up is done.
  std::function<void(WindowContext*)> afterStartup;
};

// Runs the application until it quits and gives the process's exit status:
// 0 after a quit, 1 when the window shell could not start (the reason goes to
// standard error). Call it first thing in main, before any thread exists.
int runApplication(const AppHost& host = {});

}  // namespace lintrove
