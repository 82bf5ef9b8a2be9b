#include <gio/gio.h>

#include "platform/content_types.h"

namespace lintrove {

// GIO reads the shared MIME database (shared-mime-info) once and matches the
// name against its patterns; nothing is read of the file itself.
ContentTypes systemContentTypes() {
  ContentTypes types;
  types.ofName = [](std::string_view fileName) {
    const std::string name(fileName);
    g_autofree gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, nullptr);
    if (type == nullptr || g_content_type_is_unknown(type)) return std::string();
    g_autofree gchar* mime = g_content_type_get_mime_type(type);
    return std::string(mime != nullptr ? mime : type);
  };
  types.isA = [](std::string_view type, std::string_view parent) {
    return static_cast<bool>(
        g_content_type_is_a(std::string(type).c_str(), std::string(parent).c_str()));
  };
  return types;
}

}  // namespace lintrove
