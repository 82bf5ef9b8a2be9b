#pragma once
// The start of the application, one path for every executable that hosts it:
// the product and its test hosts differ only in what they hand in here.
#include <functional>
#include <string>

#include "bridge/method_table.h"
#include "platform/window_shell.h"

namespace lintrove {

struct AppHost {
  // The command line; the product's options are in `lintrove --help`.
  int argc = 0;
  char** argv = nullptr;
  // Only the product runs as the one instance on the session bus; a test host
  // runs a window of its own at every start.
  bool singleInstance = false;
  // Address path of the page loaded first.
  std::string startPath = "/";
  // Given App's bridge table, the table the page gets (a test host adds methods).
  std::function<BridgeTable(BridgeTable)> bridge = [](BridgeTable table) { return table; };
  // Runs on the start-up thread once App's own start-up is done.
  std::function<void(WindowContext*)> afterStartup;
};

// Runs the application until it quits, or hands the command line's request to
// the instance already running, and gives the process's exit status: 0 after a
// quit or a request handed over, 1 when the window shell could not start (the
// reason goes to standard error). Call it first thing in main, before any
// thread exists.
int runApplication(const AppHost& host = {});

}  // namespace lintrove
