#include "app/app_entry.h"

#include <iostream>

#include "app/app.h"
#include "app/app_bridge.h"
#include "app/app_window_options.h"
#include "platform/child_process.h"
#include "platform/desktop_shell.h"
#include "platform/program_folders.h"

namespace lintrove {

int runApplication(const AppHost& host) {
  addStandardProgramFolders();

  // Never destroyed: bridge and hotkey threads may still be using them while
  // the process exits.
  auto& app = *new App();
  const auto& bridge = *new BridgeTable(host.bridge(makeAppBridge(app)));

  ShellOptions options;
  options.window = appWindowOptions();
  options.bridge = &bridge;
  options.startPath = host.startPath;
  options.applicationVersion = LINTROVE_VERSION;
  options.startup = [&app, afterStartup = host.afterStartup](WindowContext* context) {
    app.startup(context);
    if (afterStartup) afterStartup(context);
  };

  const auto error = runDesktopShell(options);
  // Searches still running must not leave their tools behind.
  endAllChildren();
  if (error) {
    std::cerr << "Error: " << *error << std::endl;
    // A shell that never started must not look like a clean run to a script.
    return 1;
  }
  return 0;
}

}  // namespace lintrove
