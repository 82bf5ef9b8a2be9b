#pragma once
// Where this program keeps its own files for the user: the one place that
// knows the platform's folders for state and settings.
#include <string>

namespace lintrove {

// The debug log: "lintrove/debug.log" in the user's state folder
// ($XDG_STATE_HOME, by default ~/.local/state).
std::string debugLogPath();

// The record of the files used from Lintrove: "lintrove/uses" in the user's
// state folder.
std::string useHistoryPath();

// The desktop's list of recently used files: "recently-used.xbel" in the
// user's data folder ($XDG_DATA_HOME, by default ~/.local/share).
std::string recentlyUsedListPath();

// The folder setting: "lintrove/dir.txt" in the user's settings folder
// ($XDG_CONFIG_HOME, by default ~/.config).
std::string folderSettingPath();

// A mark that the user was told once how to bind a key for the app where the
// desktop keeps no global shortcut for it: "lintrove/told-shortcut" in the
// user's state folder.
std::string shortcutAdviceMarkPath();

// The program's folder in the user's cache folder ($XDG_CACHE_HOME, by
// default ~/.cache): "lintrove", where the content index lies.
std::string cacheFolder();

// The search settings: "lintrove/settings.json" in the user's settings folder.
std::string searchSettingsPath();

// "dir.txt" in the temporary folder ($TMPDIR, by default /tmp), where a
// setting that only an older version knew of may still lie; it is only read.
std::string legacyFolderSettingPath();

}  // namespace lintrove
