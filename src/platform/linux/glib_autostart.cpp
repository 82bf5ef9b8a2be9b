#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>

#include "core/path_rules.h"
#include "core/user_folder.h"
#include "platform/session_setup.h"

namespace lintrove {

std::optional<std::string> writeAutostartEntry(const AutostartEntry& entry) {
  const std::string path = autostartPath(entry.fileName);
  const std::string folder = directoryOf(path);
  if (!makeFolders(folder, 0700)) {
    return "cannot make " + folder + ": " + std::strerror(errno);
  }
  g_autoptr(GKeyFile) file = g_key_file_new();
  constexpr const char* kGroup = G_KEY_FILE_DESKTOP_GROUP;
  g_key_file_set_string(file, kGroup, G_KEY_FILE_DESKTOP_KEY_TYPE, "Application");
  g_key_file_set_string(file, kGroup, G_KEY_FILE_DESKTOP_KEY_NAME, entry.name.c_str());
  g_key_file_set_string(file, kGroup, G_KEY_FILE_DESKTOP_KEY_COMMENT, entry.comment.c_str());
  g_key_file_set_string(file, kGroup, G_KEY_FILE_DESKTOP_KEY_ICON, entry.icon.c_str());
  g_key_file_set_string(file, kGroup, G_KEY_FILE_DESKTOP_KEY_EXEC, entry.exec.c_str());
  g_key_file_set_boolean(file, kGroup, G_KEY_FILE_DESKTOP_KEY_TERMINAL, FALSE);
  g_key_file_set_boolean(file, kGroup, G_KEY_FILE_DESKTOP_KEY_NO_DISPLAY, TRUE);
  g_key_file_set_boolean(file, kGroup, "X-GNOME-Autostart-enabled", TRUE);
  g_autoptr(GError) error = nullptr;
  // Written whole or not at all (a temporary file renamed into place).
  if (g_key_file_save_to_file(file, path.c_str(), &error)) return std::nullopt;
  return error->message;
}

std::optional<std::string> removeAutostartEntry(const std::string& fileName) {
  const std::string path = autostartPath(fileName);
  if (g_remove(path.c_str()) == 0 || errno == ENOENT) return std::nullopt;
  return "cannot remove " + path + ": " + std::strerror(errno);
}

}  // namespace lintrove
