#include "platform/linux/gtk_folder_dialog.h"

#include <utility>

#include "core/path_rules.h"

namespace lintrove {
namespace {

// Lives as long as the dialog; `done` is called exactly once, by the answer or,
// when the dialog goes away unanswered (its parent destroyed), by the teardown.
struct FolderRequest {
  std::function<void(std::string)> done;
  bool answered = false;

  void answer(std::string folder) {
    if (answered) return;
    answered = true;
    done(std::move(folder));
  }
};

// The chooser gives absolute paths; only the root keeps its "/".
std::string chosenFolder(GtkFileChooser* chooser) {
  g_autofree gchar* filename = gtk_file_chooser_get_filename(chooser);
  if (filename == nullptr) return {};
  return cleanPath(filename);
}

void onResponse(GtkDialog* dialog, gint response, gpointer data) {
  auto* request = static_cast<FolderRequest*>(data);
  request->answer(response == GTK_RESPONSE_ACCEPT ? chosenFolder(GTK_FILE_CHOOSER(dialog))
                                                  : std::string());
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void onDestroyed(GtkWidget*, gpointer data) {
  auto* request = static_cast<FolderRequest*>(data);
  request->answer({});
  delete request;
}

}  // namespace

void showFolderDialog(GtkWindow* parent, const std::string& title, const std::string& startFolder,
                      std::function<void(std::string)> done) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel", GTK_RESPONSE_CANCEL,
      "_Select", GTK_RESPONSE_ACCEPT, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, FALSE);
  gtk_file_chooser_set_create_folders(chooser, FALSE);
  gtk_file_chooser_set_show_hidden(chooser, FALSE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_current_folder(chooser, startFolder.c_str());
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);

  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  // The main window floats above other windows; its dialog must not hide behind it.
  if (parent != nullptr) {
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
  }

  auto* request = new FolderRequest{std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(onResponse), request);
  g_signal_connect(dialog, "destroy", G_CALLBACK(onDestroyed), request);
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace lintrove
