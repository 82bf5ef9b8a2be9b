#include "app/app_commands.h"

#include <iostream>

#include "core/desktop_exec.h"
#include "platform/process_info.h"
#include "platform/session_setup.h"

namespace lintrove {

namespace {

const std::string kDesktopFile = std::string(kApplicationId) + ".desktop";

int autostart(const std::string& value) {
  if (value != "on" && value != "off") {
    std::cerr << "--autostart takes on or off\n";
    return 1;
  }
  const std::optional<std::string> failure =
      value == "on"
          ? writeAutostartEntry({kDesktopFile, "Lintrove", "Find files by name and content",
                                 kApplicationId, desktopExecLine({executablePath(), "--hide"})})
          : removeAutostartEntry(kDesktopFile);
  if (failure) {
    std::cerr << "Error: " << *failure << '\n';
    return 1;
  }
  std::cout << (value == "on" ? "Lintrove starts hidden at login: "
                              : "Lintrove no longer starts at login: ")
            << autostartPath(kDesktopFile) << '\n';
  return 0;
}

int bindGnomeShortcut(const std::string&) {
  const GnomeKeybinding keybinding{
      "lintrove", "Lintrove", "<Super><Shift>f", {executablePath(), "--toggle"}};
  if (const auto failure = bindGnomeKeybinding(keybinding)) {
    std::cerr << "Error: " << *failure << '\n';
    return 1;
  }
  std::cout << "Super+Shift+F now shows or hides Lintrove\n";
  return 0;
}

}  // namespace

std::vector<ShellCommand> appCommands() {
  return {
      {"autostart", "Start hidden at login (on), or not (off)", "on|off", autostart},
      {"bind-gnome-shortcut", "Make Super+Shift+F show or hide the window in GNOME", "",
       bindGnomeShortcut},
  };
}

}  // namespace lintrove
