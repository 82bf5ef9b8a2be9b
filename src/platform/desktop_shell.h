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

struct ShellOptions {
  WindowOptions window;
  // Resource path of the embedded tree that holds the page files.
  std::string pageTree;
  // The methods the page may call; must outlive the shell.
  const BridgeTable* bridge = nullptr;
  // Called once on a thread of its own after the window exists.
  std::function<void(WindowContext*)> startup;
  // Address path loaded first (test builds load scenario pages by fragment).
  std::string startPath = "/";
  // Trusts this PEM certificate for this host (test builds with a local HTTPS server).
  std::string testCertificateFile;
  std::string testCertificateHost;
};

// Runs the window until the application quits. Returns the reason when the
// shell cannot start at all (no display, no page to serve).
std::optional<std::string> runDesktopShell(const ShellOptions& options);

}  // namespace lintrove
