#include "platform/linux/gtk_shortcuts.h"

namespace lintrove {

namespace {

gboolean onKeyPress(GtkWidget*, GdkEventKey* event, gpointer viewPointer) {
  auto* view = static_cast<WebKitWebView*>(viewPointer);
  const GdkModifierType modifiers =
      GdkModifierType(event->state & gtk_accelerator_get_default_mod_mask());
  const guint key = gdk_keyval_to_lower(event->keyval);
  // Super belongs to the desktop and to the global chord, whose last key would
  // otherwise be typed into the field: no key pressed with it reaches the page.
  if (event->state & GDK_SUPER_MASK) return TRUE;
  if (modifiers == GDK_CONTROL_MASK && key == GDK_KEY_q) {
    g_application_quit(g_application_get_default());
    return TRUE;
  }
  if (key == GDK_KEY_z && modifiers == GDK_CONTROL_MASK) {
    webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_UNDO);
    return TRUE;
  }
  if (key == GDK_KEY_z && modifiers == (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) {
    webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_REDO);
    return TRUE;
  }
  if (key == GDK_KEY_v && modifiers == (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) {
    webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_PASTE_AS_PLAIN_TEXT);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

void installShellShortcuts(GtkWindow* window, WebKitWebView* view) {
  g_signal_connect(window, "key-press-event", G_CALLBACK(onKeyPress), view);
}

}  // namespace lintrove
