// GNOME keeps custom keybindings as a list of settings paths, each path one
// relocatable "custom-keybinding" object with a name, a command and a binding.
#include <gio/gio.h>

#include <algorithm>
#include <vector>

#include "platform/session_setup.h"

namespace lintrove {

namespace {

constexpr const char* kMediaKeysSchema = "org.gnome.settings-daemon.plugins.media-keys";
constexpr const char* kKeybindingSchema =
    "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
constexpr const char* kKeybindingsFolder =
    "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";

bool schemaInstalled(const char* id) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (source == nullptr) return false;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, id, TRUE);
  if (schema == nullptr) return false;
  g_settings_schema_unref(schema);
  return true;
}

}  // namespace

std::optional<std::string> bindGnomeKeybinding(const GnomeKeybinding& keybinding) {
  if (!schemaInstalled(kMediaKeysSchema) || !schemaInstalled(kKeybindingSchema)) {
    return "GNOME's keyboard settings are not installed here";
  }
  const std::string path = std::string(kKeybindingsFolder) + keybinding.id + "/";

  GSettings* mediaKeys = g_settings_new(kMediaKeysSchema);
  gchar** listed = g_settings_get_strv(mediaKeys, "custom-keybindings");
  std::vector<const char*> paths(listed, listed + g_strv_length(listed));
  const bool known =
      std::any_of(paths.begin(), paths.end(), [&path](const char* each) { return path == each; });
  if (!known) {
    paths.push_back(path.c_str());
    paths.push_back(nullptr);
    g_settings_set_strv(mediaKeys, "custom-keybindings", paths.data());
  }
  g_strfreev(listed);

  // GNOME splits the command as a shell would.
  std::string command;
  for (const std::string& argument : keybinding.command) {
    gchar* quoted = g_shell_quote(argument.c_str());
    command += (command.empty() ? "" : " ") + std::string(quoted);
    g_free(quoted);
  }
  GSettings* entry = g_settings_new_with_path(kKeybindingSchema, path.c_str());
  g_settings_set_string(entry, "name", keybinding.name.c_str());
  g_settings_set_string(entry, "command", command.c_str());
  g_settings_set_string(entry, "binding", keybinding.binding.c_str());
  // Written out before the process ends.
  g_settings_sync();
  g_object_unref(entry);
  g_object_unref(mediaKeys);
  return std::nullopt;
}

}  // namespace lintrove
