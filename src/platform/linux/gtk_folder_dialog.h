#pragma once
// The folder-choosing dialog, attached to the shell's window.
#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace lintrove {

// Shows the dialog on the main thread and returns at once; `done` is called
// exactly once, on the main thread, with the chosen folder or "" on cancel.
void showFolderDialog(GtkWindow* parent, const std::string& title, const std::string& startFolder,
                      std::function<void(std::string)> done);

}  // namespace lintrove
