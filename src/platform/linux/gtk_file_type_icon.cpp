#include <gtk/gtk.h>

#include <map>

#include "platform/file_type_icon.h"

namespace lintrove {
namespace {

// A row shows a few kinds of files over and over: each picture is looked up
// and encoded once per kind and size.
struct IconCache {
  std::map<std::pair<std::string, int>, std::optional<std::string>> pictures;
  bool watching = false;
};

IconCache& iconCache() {
  static IconCache cache;
  return cache;
}

std::optional<std::string> encodedPicture(const std::vector<std::string>& names, int pixels) {
  if (names.empty()) return std::nullopt;
  std::vector<const gchar*> list;
  for (const std::string& name : names) list.push_back(name.c_str());
  list.push_back(nullptr);
  GtkIconInfo* info = gtk_icon_theme_choose_icon(gtk_icon_theme_get_default(), list.data(), pixels,
                                                 GTK_ICON_LOOKUP_FORCE_SIZE);
  if (info == nullptr) return std::nullopt;
  GdkPixbuf* picture = gtk_icon_info_load_icon(info, nullptr);
  g_object_unref(info);
  if (picture == nullptr) return std::nullopt;
  gchar* png = nullptr;
  gsize size = 0;
  const gboolean saved = gdk_pixbuf_save_to_buffer(picture, &png, &size, "png", nullptr, nullptr);
  g_object_unref(picture);
  if (!saved) return std::nullopt;
  std::string bytes(png, size);
  g_free(png);
  return bytes;
}

}  // namespace

std::optional<std::string> fileTypeIconPng(std::string_view fileName, int pixels) {
  IconCache& cache = iconCache();
  if (!cache.watching) {
    cache.watching = true;
    g_signal_connect(gtk_icon_theme_get_default(), "changed",
                     G_CALLBACK(+[](GtkIconTheme*, gpointer) { iconCache().pictures.clear(); }),
                     nullptr);
  }
  const std::string contentType = contentTypeOfName(fileName);
  const auto key = std::make_pair(contentType, pixels);
  if (const auto found = cache.pictures.find(key); found != cache.pictures.end()) {
    return found->second;
  }
  std::optional<std::string> picture = encodedPicture(fileTypeIconNames(contentType), pixels);
  cache.pictures.emplace(key, picture);
  return picture;
}

}  // namespace lintrove
