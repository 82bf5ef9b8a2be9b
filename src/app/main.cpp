#include <cstdio>
#include <iostream>

#include "app/app.h"
#include "app/app_bridge.h"
#include "app/app_window_options.h"
#include "platform/desktop_shell.h"
#include "platform/run_loop.h"

int main() {
  lintrove::startRunLoopTask();

  // Lives as long as the process: bridge and hotkey threads use it until the end.
  static lintrove::App app;
  static const lintrove::BridgeTable bridge = lintrove::makeAppBridge(app);

  lintrove::ShellOptions options;
  options.window = lintrove::appWindowOptions();
  options.pageTree = "/lintrove/page";
  options.bridge = &bridge;
  options.startup = [](lintrove::WindowContext* context) { app.startup(context); };

  if (const auto error = lintrove::runDesktopShell(options)) {
    std::cerr << "Error: " << *error << std::endl;
    // A shell that never started must not look like a clean run to a script.
    return 1;
  }
  return 0;
}
