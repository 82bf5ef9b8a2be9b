#include "platform/linux/x11_record_display.h"

#include <X11/extensions/record.h>

#include <cstdlib>

namespace lintrove {

RecordDisplay openRecordDisplay() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') {
    return {nullptr, "there is no X display (DISPLAY is not set, as in a Wayland-only session)"};
  }
  Display* display = XOpenDisplay(name);
  if (display == nullptr) {
    return {nullptr, "cannot connect to the X display \"" + std::string(name) + "\""};
  }
  // Asked this way first because the RECORD library itself complains on stderr
  // about a missing extension.
  int opcode = 0;
  int firstEvent = 0;
  int firstError = 0;
  int major = 0;
  int minor = 0;
  if (!XQueryExtension(display, "RECORD", &opcode, &firstEvent, &firstError) ||
      !XRecordQueryVersion(display, &major, &minor)) {
    XCloseDisplay(display);
    return {nullptr,
            "the X display \"" + std::string(name) + "\" does not offer the RECORD extension"};
  }
  return {display, {}};
}

}  // namespace lintrove
