#include "app/app_entry.h"

#include <memory>
#include <optional>

#include "app/app.h"
#include "app/app_bridge.h"
#include "app/app_commands.h"
#include "app/app_window_options.h"
#include "core/prepared_pages.h"
#include "core/query.h"
#include "platform/child_process.h"
#include "platform/desktop_shell.h"
#include "platform/freed_memory.h"
#include "platform/prepared_pages.h"
#include "platform/program_folders.h"

namespace lintrove {

int runApplication(const AppHost& host) {
  addStandardProgramFolders();

  // Made only in the process that runs the window. The shell ends the threads
  // that use them before it returns; App's own end at its `quitting`.
  std::unique_ptr<App> app;
  std::optional<BridgeTable> bridge;

  ShellOptions options;
  options.window = appWindowOptions();
  if (host.singleInstance) {
    options.applicationId = kApplicationId;
    options.commands = appCommands();
    options.helpText = kQuerySyntaxHelp;
  }
  options.argc = host.argc;
  options.argv = host.argv;
  options.bridge = [&app, &bridge, &host]() -> const BridgeTable& {
    returnLargeBlocksOnFree();
    usePagePreparer(populatePagesForWriting);
    app = std::make_unique<App>();
    return bridge.emplace(host.bridge(makeAppBridge(*app)));
  };
  options.startPath = host.startPath;
  options.applicationVersion = LINTROVE_VERSION;
  options.shown = [&app] { app->windowShown(); };
  options.hidden = [&app] { app->windowHidden(); };
  options.startup = [&app, &host](WindowContext* context) {
    app->startup(context);
    if (host.afterStartup) host.afterStartup(context);
  };
  options.quitting = [&app] { app->stop(); };

  const int status = runDesktopShell(options);
  // Searches still running must not leave their tools behind, nor the index a
  // listing it would wait out.
  endAllChildren();
  app.reset();
  return status;
}

}  // namespace lintrove
