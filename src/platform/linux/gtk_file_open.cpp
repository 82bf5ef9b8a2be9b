#include <gdk/gdk.h>
#include <gio/gio.h>

#include "platform/file_open.h"
#include "platform/linux/glib_await.h"

namespace lintrove {
namespace {

void onLaunched(GObject*, GAsyncResult* result, gpointer data) {
  auto* done = static_cast<DesktopDone*>(data);
  g_autoptr(GError) error = nullptr;
  if (g_app_info_launch_default_for_uri_finish(result, &error)) {
    (*done)(std::nullopt);
  } else {
    (*done)(error->message);
  }
  delete done;
}

}  // namespace

std::optional<std::string> openWithDefaultApp(const std::string& path) {
  // Only a local file goes this way: a path, never an address the page made up.
  if (!g_path_is_absolute(path.c_str())) return "it is not a file on this computer";
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  if (!g_file_query_exists(file, nullptr)) return "it no longer exists";
  g_autofree gchar* uri = g_file_get_uri(file);
  return awaitOnMainLoop([&uri](DesktopDone done) {
    // The display's launch context lets the window manager hand the focus to
    // the application that comes up.
    g_autoptr(GdkAppLaunchContext) context =
        gdk_display_get_app_launch_context(gdk_display_get_default());
    g_app_info_launch_default_for_uri_async(uri, G_APP_LAUNCH_CONTEXT(context), nullptr, onLaunched,
                                            new DesktopDone(std::move(done)));
  });
}

}  // namespace lintrove
