#pragma once
// The desktop window shell: one window with a web view showing the embedded
// page, the bridge from the page to a table of native methods, and the main
// event loop.
#include <functional>
#include <string>
#include <vector>

#include "bridge/method_table.h"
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
  // Hidden once another window takes the keyboard focus, as a launcher is.
  bool hideWhenFocusLeaves = false;
};

// A command-line option that does its work and ends the process instead of
// running the app, e.g. "--autostart on".
struct ShellCommand {
  std::string name;         // long option name, without the dashes
  std::string description;  // one line for --help
  std::string argument;     // what its value looks like ("on|off"); empty: it takes none
  // Does the work with the option's value and gives the exit status.
  std::function<int(const std::string& value)> run;
};

// The page shown is the one the build embedded into the executable.
struct ShellOptions {
  WindowOptions window;
  // The application's name on the session bus. While one process runs under
  // it, a later start hands its request (toggle, show, hide, quit) to that one
  // and exits. Empty: every start runs a window of its own (test hosts).
  std::string applicationId;
  // The command line, for the options the shell understands (see --help).
  int argc = 0;
  char** argv = nullptr;
  std::vector<ShellCommand> commands;
  // Text that --help shows after the options.
  std::string helpText;
  // Named with the application in the web view's user agent ("Lintrove/1.0.0"),
  // so the services the page asks can tell which version asks; --version shows it.
  std::string applicationVersion;
  // Called once, only in the process that shows the window, before it exists:
  // the methods the page may call, which must outlive the shell's run.
  std::function<const BridgeTable&()> bridge;
  // Called once on a thread of its own after the window exists; the context
  // lasts until `quitting` has returned.
  std::function<void(WindowContext*)> startup;
  // Called on the main thread at quit, once `startup` has returned and before
  // the window and the bridge go: whatever uses the context must have ended by
  // its return. The bridge's calls are stopped and waited for after it.
  std::function<void()> quitting;
  // Called on the main thread each time the hidden window is brought on screen,
  // whoever asked: the chord, the session's shortcut, a second start, the bus.
  std::function<void()> shown;
  // Called on the main thread each time the window shown goes off screen.
  std::function<void()> hidden;
  // Address path loaded first (test builds load scenario pages by fragment).
  std::string startPath = "/";
};

// Runs the window until the application quits, or hands the command line's
// request to the process that already runs it, and gives the exit status: 0
// after a quit or a request handed over, 1 when the shell cannot start (the
// reason goes to standard error as "Error: <reason>").
int runDesktopShell(const ShellOptions& options);

}  // namespace lintrove
