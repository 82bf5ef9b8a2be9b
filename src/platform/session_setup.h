#pragma once
// What the user can ask the desktop session to do for the app: start it at
// login, and (on GNOME) run a command on a key of its own.
#include <optional>
#include <string>
#include <vector>

namespace lintrove {

struct AutostartEntry {
  std::string fileName;  // e.g. "io.github.lintrove.Lintrove.desktop"
  std::string name;
  std::string comment;
  std::string icon;
  std::string exec;  // a desktop entry's Exec value
};

// The user's autostart folder: "autostart" in $XDG_CONFIG_HOME (~/.config).
std::string autostartPath(const std::string& fileName);

// Writes the entry into the autostart folder, replacing one of the same name;
// why it could not, if so.
std::optional<std::string> writeAutostartEntry(const AutostartEntry& entry);

// Removes the entry; an entry that is not there is no failure.
std::optional<std::string> removeAutostartEntry(const std::string& fileName);

struct GnomeKeybinding {
  std::string id;                    // names its settings path; adding it again updates it
  std::string name;                  // shown in GNOME's keyboard settings
  std::string binding;               // e.g. "<Super><Shift>f"
  std::vector<std::string> command;  // the program and its arguments
};

// Adds or updates a custom keybinding in GNOME's settings; why it could not
// (GNOME's settings are not installed, for one), if so.
std::optional<std::string> bindGnomeKeybinding(const GnomeKeybinding& keybinding);

}  // namespace lintrove
