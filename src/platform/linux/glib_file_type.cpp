#include <gio/gio.h>

#include "platform/file_type_icon.h"

namespace lintrove {

std::string contentTypeOfName(std::string_view fileName) {
  const std::string name(fileName);
  gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, nullptr);
  std::string contentType = type != nullptr ? type : "application/octet-stream";
  g_free(type);
  return contentType;
}

std::vector<std::string> fileTypeIconNames(const std::string& contentType) {
  std::vector<std::string> names;
  GIcon* icon = g_content_type_get_icon(contentType.c_str());
  if (icon != nullptr && G_IS_THEMED_ICON(icon)) {
    for (const gchar* const* name = g_themed_icon_get_names(G_THEMED_ICON(icon)); *name != nullptr;
         ++name) {
      if (!g_str_has_suffix(*name, "-symbolic")) names.emplace_back(*name);
    }
  }
  if (icon != nullptr) g_object_unref(icon);
  return names;
}

}  // namespace lintrove
