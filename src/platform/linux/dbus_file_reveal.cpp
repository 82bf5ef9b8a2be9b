#include <gio/gio.h>

#include "platform/file_reveal.h"
#include "platform/linux/glib_await.h"

namespace lintrove {
namespace {

constexpr const char* kFileManagerName = "org.freedesktop.FileManager1";
constexpr const char* kFileManagerPath = "/org/freedesktop/FileManager1";
constexpr const char* kFileManagerInterface = "org.freedesktop.FileManager1";
// A file manager that has not answered by then is taken as absent: the user
// is waiting, and D-Bus's own default would keep them waiting 25 s.
constexpr gint kFileManagerTimeoutMs = 2000;

// One reveal in flight, owned until its outcome is known.
struct Reveal {
  gchar* path;  // absolute
  DesktopDone done;
};

void finishReveal(Reveal* reveal, DesktopFailure failure) {
  reveal->done(std::move(failure));
  g_free(reveal->path);
  delete reveal;
}

void onFolderLaunched(GObject*, GAsyncResult* result, gpointer data) {
  g_autoptr(GError) error = nullptr;
  if (g_app_info_launch_default_for_uri_finish(result, &error)) {
    finishReveal(static_cast<Reveal*>(data), std::nullopt);
  } else {
    finishReveal(static_cast<Reveal*>(data), error->message);
  }
}

// Without a file manager on the bus, the folder holding the file is the next
// best thing. GIO starts the handler itself (no shell, children reaped).
void openParentFolder(Reveal* reveal) {
  g_autofree gchar* folder = g_path_get_dirname(reveal->path);
  g_autoptr(GError) error = nullptr;
  g_autofree gchar* uri = g_filename_to_uri(folder, nullptr, &error);
  if (uri == nullptr) {
    finishReveal(reveal, error->message);
    return;
  }
  g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, onFolderLaunched, reveal);
}

void onShowItemsAnswered(GObject* source, GAsyncResult* result, gpointer data) {
  auto* reveal = static_cast<Reveal*>(data);
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply =
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply == nullptr) {
    openParentFolder(reveal);
  } else {
    finishReveal(reveal, std::nullopt);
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

}  // namespace

std::optional<std::string> revealInFileManager(const std::string& path) {
  if (path.empty()) return "the file has no path";
  // A relative path is taken from the working folder; as a URI it can never
  // be mistaken for an option, whatever it begins with.
  g_autofree gchar* absolute = g_canonicalize_filename(path.c_str(), nullptr);
  return awaitOnMainLoop([&absolute](DesktopDone done) {
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, onSessionBus,
              new Reveal{g_strdup(absolute), std::move(done)});
  });
}

}  // namespace lintrove
