#include <gio/gio.h>

#include "platform/file_reveal.h"

namespace lintrove {
namespace {

constexpr const char* kFileManagerName = "org.freedesktop.FileManager1";
constexpr const char* kFileManagerPath = "/org/freedesktop/FileManager1";
constexpr const char* kFileManagerInterface = "org.freedesktop.FileManager1";
// A file manager that has not answered by then is taken as absent: the user
// is waiting, and D-Bus's own default would keep them waiting 25 s.
constexpr gint kFileManagerTimeoutMs = 2000;

// One reveal in flight: the absolute path, owned until the last callback.
struct Reveal {
  gchar* path;
};

void finishReveal(Reveal* reveal) {
  g_free(reveal->path);
  delete reveal;
}

void onFolderLaunched(GObject*, GAsyncResult* result, gpointer) {
  g_autoptr(GError) error = nullptr;
  g_app_info_launch_default_for_uri_finish(result, &error);
}

// Without a file manager on the bus, the folder holding the file is the next
// best thing. GIO starts the handler itself (no shell, children reaped).
void openParentFolder(Reveal* reveal) {
  g_autofree gchar* folder = g_path_get_dirname(reveal->path);
  g_autofree gchar* uri = g_filename_to_uri(folder, nullptr, nullptr);
  if (uri != nullptr) {
    g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, onFolderLaunched, nullptr);
  }
  finishReveal(reveal);
}

void onShowItemsAnswered(GObject* source, GAsyncResult* result, gpointer data) {
  auto* reveal = static_cast<Reveal*>(data);
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply =
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply == nullptr) {
    openParentFolder(reveal);
  } else {
    finishReveal(reveal);
  }
}

void onSessionBus(GObject*, GAsyncResult* result, gpointer data) {
  auto* reveal = static_cast<Reveal*>(data);
  g_autoptr(GDBusConnection) bus = g_bus_get_finish(result, nullptr);
  g_autofree gchar* uri = g_filename_to_uri(reveal->path, nullptr, nullptr);
  if (bus == nullptr || uri == nullptr) {
    openParentFolder(reveal);
    return;
  }
  const gchar* uris[] = {uri, nullptr};
  g_dbus_connection_call(bus, kFileManagerName, kFileManagerPath, kFileManagerInterface,
                         "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, kFileManagerTimeoutMs, nullptr,
                         onShowItemsAnswered, reveal);
}

gboolean startReveal(gpointer data) {
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, onSessionBus, data);
  return G_SOURCE_REMOVE;
}

}  // namespace

void revealInFileManager(const std::string& path) {
  if (path.empty()) return;
  // A relative path is taken from the working folder; as a URI it can never
  // be mistaken for an option, whatever it begins with.
  auto* reveal = new Reveal{g_canonicalize_filename(path.c_str(), nullptr)};
  // Callers run on threads without a main loop; the async D-Bus and launch
  // work belongs to the main loop's context.
  g_main_context_invoke(nullptr, startReveal, reveal);
}

}  // namespace lintrove
