#include "app/app_entry.h"

#include "app/app.h"
#include "app/app_bridge.h"
#include "app/app_commands.h"
#include "app/app_window_options.h"
#include "platform/child_process.h"
#include "platform/desktop_shell.h"
#include "platform/freed_memory.h"
#include "platform/program_folders.h"

namespace lintrove {

int runApplication(const AppHost& host) {
  addStandardProgramFolders();

  // Made only in the process that runs the window, and never destroyed: bridge
  // and hotkey threads may still be using them while the process exits.
  App*& app = *new App*(nullptr);

  ShellOptions options;
  options.window = appWindowOptions();
  if (host.singleInstance) {
    options.applicationId = kApplicationId;
    options.commands = appCommands();
  }
  options.argc = host.argc;
  options.argv = host.argv;
  options.bridge = [&app, host]() -> const BridgeTable& {
    returnLargeBlocksOnFree();
    app = new App();
    return *new BridgeTable(host.bridge(makeAppBridge(*app)));
  };
  options.startPath = host.startPath;
  options.applicationVersion = LINTROVE_VERSION;
  options.shown = [&app] { app->windowShown(); };
  options.startup = [&app, afterStartup = host.afterStartup](WindowContext* context) {
    app->startup(context);
    if (afterStartup) afterStartup(context);
  };

  const int status = runDesktopShell(options);
  // Searches still running must not leave their tools behind.
  endAllChildren();
  return status;
}

}  // namespace lintrove
