#include "app/app_window_options.h"

namespace lintrove {

WindowOptions appWindowOptions() {
  WindowOptions window;
  window.title = "Lintrove";
  window.width = 880;
  window.height = 400;
  window.minWidth = 680;
  window.minHeight = 60;
  window.resizable = true;
  window.frameless = true;
  window.startHidden = true;
  window.hideOnClose = true;
  window.alwaysOnTop = true;
  window.transparent = true;
  return window;
}

}  // namespace lintrove
