#include <gtk/gtk.h>

#include "platform/clipboard.h"
#include "platform/linux/glib_await.h"

namespace lintrove {
namespace {

// What the clipboard serves until another owner takes it over.
struct ClipboardText {
  std::string bytes;
  std::string utf8;
};

void serve(GtkClipboard*, GtkSelectionData* selection, guint, gpointer data) {
  const auto* text = static_cast<const ClipboardText*>(data);
  // "text/plain" names no character set: it carries the bytes as they are.
  // The other text targets promise UTF-8 (or a conversion GTK makes from it).
  g_autofree gchar* target = gdk_atom_name(gtk_selection_data_get_target(selection));
  if (g_strcmp0(target, "text/plain") == 0) {
    gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                           reinterpret_cast<const guchar*>(text->bytes.data()),
                           static_cast<gint>(text->bytes.size()));
  } else {
    gtk_selection_data_set_text(selection, text->utf8.c_str(),
                                static_cast<gint>(text->utf8.size()));
  }
}

void release(GtkClipboard*, gpointer data) { delete static_cast<ClipboardText*>(data); }

}  // namespace

std::optional<std::string> copyToClipboard(const std::string& text) {
  return awaitOnMainLoop([&text](DesktopDone done) {
    g_autofree gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    auto* held = new ClipboardText{text, valid};
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_text_targets(list, 0);
    gint count = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    const bool taken = gtk_clipboard_set_with_data(clipboard, targets, static_cast<guint>(count),
                                                   serve, release, held);
    gtk_target_table_free(targets, count);
    gtk_target_list_unref(list);
    if (!taken) {
      delete held;
      done("the clipboard could not be taken");
      return;
    }
    // A clipboard manager, where there is one, keeps the text after the app ends.
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    done(std::nullopt);
  });
}

}  // namespace lintrove
