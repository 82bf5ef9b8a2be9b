#include <X11/Xlib.h>

#include <cstdio>

#include "platform/accessibility.h"
#include "platform/linux/x11_record_display.h"

namespace lintrove {

int IsAccessibilityTrusted() {
  RecordDisplay record = openRecordDisplay();
  if (record.display == nullptr) return 0;
  XCloseDisplay(record.display);
  return 1;
}

// There is no permission to grant on X11: the chord only needs a display with
// RECORD, so the user is told what is missing instead of being sent to a pane.
void promptForAccessibility() {
  const RecordDisplay record = openRecordDisplay();
  if (record.display != nullptr) {
    XCloseDisplay(record.display);
    return;
  }
  std::fprintf(stderr,
               "Lintrove: the global key chord (left Super + left Shift + F) is unavailable: %s.\n",
               record.problem.c_str());
}

}  // namespace lintrove
