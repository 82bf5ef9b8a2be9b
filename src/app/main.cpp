#include <cstdio>
#include <iostream>

#include "app/app.h"
#include "app/app_bridge.h"
#include "app/app_window_options.h"
#include "platform/child_process.h"
#include "platform/desktop_shell.h"

int main() {
  // Never destroyed: bridge and hotkey threads may still be using them while
  // the process exits.
  static auto& app = *new lintrove::App();
  static const auto& bridge = *new lintrove::BridgeTable(lintrove::makeAppBridge(app));

  lintrove::ShellOptions options;
  options.window = lintrove::appWindowOptions();
  options.pageTree = "/lintrove/page";
  options.bridge = &bridge;
  options.startup = [](lintrove::WindowContext* context) { app.startup(context); };

  const auto error = lintrove::runDesktopShell(options);
  // Searches still running must not leave their tools behind.
  lintrove::endAllChildren();
  if (error) {
    std::cerr << "Error: " << *error << std::endl;
    // A shell that never started must not look like a clean run to a script.
    return 1;
  }
  return 0;
}
