#include <glib.h>

#include <algorithm>

#include "platform/recent_files.h"

namespace lintrove {
namespace {

// The latest of the times the list keeps for an entry, in seconds since the
// epoch; 0 when it keeps none.
std::int64_t latestUse(GBookmarkFile* list, const char* uri) {
  std::int64_t latest = 0;
  for (auto* get : {g_bookmark_file_get_added_date_time, g_bookmark_file_get_modified_date_time,
                    g_bookmark_file_get_visited_date_time}) {
    if (GDateTime* time = get(list, uri, nullptr))
      latest = std::max(latest, g_date_time_to_unix(time));
  }
  return latest;
}

}  // namespace

std::vector<FileUse> readRecentlyUsedList(const std::string& path) {
  std::vector<FileUse> uses;
  g_autoptr(GBookmarkFile) list = g_bookmark_file_new();
  if (!g_bookmark_file_load_from_file(list, path.c_str(), nullptr)) return uses;
  gsize count = 0;
  g_auto(GStrv) uris = g_bookmark_file_get_uris(list, &count);
  for (gsize i = 0; i < count; ++i) {
    g_autofree char* host = nullptr;
    g_autofree char* file = g_filename_from_uri(uris[i], &host, nullptr);
    if (file == nullptr || (host != nullptr && g_strcmp0(host, "localhost") != 0)) continue;
    const std::int64_t usedAt = latestUse(list, uris[i]);
    if (usedAt > 0) uses.push_back({file, usedAt});
  }
  return uses;
}

}  // namespace lintrove
