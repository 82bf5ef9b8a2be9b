#pragma once
// Keyboard shortcuts of the shell: Ctrl+Q quits; Ctrl+Z and Ctrl+Shift+Z undo
// and redo in the page, Ctrl+Shift+V pastes as plain text (cut, copy, paste and
// select all the web view binds itself); keys pressed with Super never reach
// the page.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace lintrove {

void installShellShortcuts(GtkWindow* window, WebKitWebView* view);

}  // namespace lintrove
