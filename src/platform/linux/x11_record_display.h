#pragma once
// A connection to the session's X display that offers the RECORD extension,
// through which keys are observed without grabbing them.
#include <X11/Xlib.h>

#include <string>

namespace lintrove {

struct RecordDisplay {
  Display* display = nullptr;  // nullptr when unavailable; the caller closes it
  std::string problem;         // why it is unavailable, for the user
};

RecordDisplay openRecordDisplay();

}  // namespace lintrove
