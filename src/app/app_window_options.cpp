#include "app/app_window_options.h"

namespace lintrove {

WindowOptions appWindowOptions() {
  WindowOptions window;
  window.title = "Lintrove";
  // The panel (880 by up to 400) and the room its shadow takes around it
  // (36 on each side, 28 above, 44 below; see panel.css).
  window.width = 880 + 2 * 36;
  window.height = 400 + 28 + 44;
  window.minWidth = 680 + 2 * 36;
  window.minHeight = 64 + 28 + 44;
  window.resizable = true;
  window.frameless = true;
  window.startHidden = true;
  window.hideOnClose = true;
  window.alwaysOnTop = true;
  window.transparent = true;
  window.hideWhenFocusLeaves = true;
  return window;
}

}  // namespace lintrove
