#pragma once
// The desktop window shell: one window with a web view showing the embedded
// page, the bridge from the page to a table of native methods, and the main
// event loop.
#include <functional>
#include <optional>
#include <string>

#include "core/bridge_contract.h"
#include "platform/window_shell.h"

namespace lintrove {

struct WindowOptions {
  std::string title;
  int width = 0;
  int height = 0;
  int minWidth = 0;
  int minHeight = 0;
  bool resizable = true;
  bool frameless = false;
  bool startHidden = false;
  bool hideOnClose = false;
  bool alwaysOnTop = false;
  bool transparent = false;  // window and web view draw no background of their own
};

// The page shown is the one the build embedded into the executable.
struct ShellOptions {
  WindowOptions window;
  // Named with the application in the web view's user agent ("Lintrove/1.0.0"),
  // so the services the page asks can tell which version asks.
  std::string applicationVersion;
  // The methods the page may call; must outlive the shell.
  const BridgeTable* bridge = nullptr;
  // Called once on a thread of its own after the window exists.
  std::function<void(WindowContext*)> startup;
  // Address path loaded first (test builds load scenario pages by fragment).
  std::string startPath = "/";
};

// Runs the window until the application quits. Returns the reason when the
// shell cannot start at all (no display, no page embedded).
std::optional<std::string> runDesktopShell(const ShellOptions& options);

}  // namespace lintrove
