// The keyboard hook on X11: the RECORD extension reports every key press and
// release of the session, from any client and whichever window has the focus,
// without grabbing anything. Auto-repeats arrive as further presses.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/key_names.h"
#include "core/unique_fd.h"
#include "platform/keyboard_hook.h"
#include "platform/linux/x11_record_display.h"

namespace lintrove {

namespace {

// Keycodes follow the server's keycode rules, so keys are looked up by their
// XKB position name; the evdev code serves when the keymap cannot be read or
// lacks the name.
std::vector<int> resolveKeyCodes(const std::vector<const KeyPosition*>& keys) {
  std::vector<int> codes;
  for (const KeyPosition* key : keys) codes.push_back(key->evdevKeyCode);

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return codes;
  if (XkbDescPtr keymap = XkbGetMap(display, 0, XkbUseCoreKbd)) {
    if (XkbGetNames(display, XkbKeyNamesMask, keymap) == Success && keymap->names != nullptr &&
        keymap->names->keys != nullptr) {
      for (size_t i = 0; i < keys.size(); ++i) {
        for (int code = keymap->min_key_code; code <= keymap->max_key_code; ++code) {
          const char* name = keymap->names->keys[code].name;  // not NUL-terminated at full length
          if (std::string_view(name, strnlen(name, XkbKeyNameLength)) == keys[i]->xkbName) {
            codes[i] = code;
            break;
          }
        }
      }
    }
    XkbFreeKeyboard(keymap, 0, True);
  }
  XCloseDisplay(display);
  return codes;
}

class X11RecordHook final : public KeyboardHook {
 public:
  ~X11RecordHook() override {
    if (!observer_.joinable()) return;
    const uint64_t one = 1;
    (void)!write(stopSignal_.get(), &one, sizeof one);
    observer_.join();
  }

  std::vector<int> keyCodesOf(const std::vector<std::string>& keyNames) override {
    std::vector<const KeyPosition*> keys;
    for (const std::string& name : keyNames) {
      const KeyPosition* key = findKeyPosition(name);
      if (key == nullptr) throw std::invalid_argument("unknown key name \"" + name + "\"");
      keys.push_back(key);
    }
    return resolveKeyCodes(keys);
  }

  void start(KeyEvents events) override {
    if (events_) return;
    events_ = std::move(events);
    // An observer that could not be told to stop would hang whoever destroys the hook.
    stopSignal_.reset(eventfd(0, EFD_CLOEXEC));
    if (!stopSignal_) {
      reportNotStarted(std::string("cannot create its stop signal: ") + std::strerror(errno));
      return;
    }
    observer_ = std::thread([this] { observe(); });
  }

 private:
  // Runs on the observer thread, which alone uses both display connections:
  // RECORD delivers its data on a connection of its own and is controlled
  // through another.
  void observe() {
    RecordDisplay control = openRecordDisplay();
    if (control.display == nullptr) return reportNotStarted(control.problem);
    Display* data = XOpenDisplay(DisplayString(control.display));
    if (data == nullptr) {
      XCloseDisplay(control.display);
      return reportNotStarted("cannot open a second connection to the X display");
    }

    XRecordRange* keys = XRecordAllocRange();
    keys->device_events.first = KeyPress;
    keys->device_events.last = KeyRelease;
    XRecordClientSpec everyClient = XRecordAllClients;
    const XRecordContext context =
        XRecordCreateContext(control.display, 0, &everyClient, 1, &keys, 1);
    XFree(keys);
    XSync(control.display, False);

    if (context != 0 && XRecordEnableContextAsync(data, context, &X11RecordHook::onRecorded,
                                                  reinterpret_cast<XPointer>(this))) {
      XFlush(data);
      serveUntilStopped(data);
      XRecordDisableContext(control.display, context);
    } else {
      reportNotStarted("the X server refused to record key events");
    }
    if (context != 0) XRecordFreeContext(control.display, context);
    XSync(control.display, False);
    XCloseDisplay(data);
    XCloseDisplay(control.display);
  }

  // Sleeps until the server sends more or the hook is stopped: no wake-up of
  // its own while no key is pressed. Handling replies reads whatever has
  // arrived into Xlib's buffer, where the descriptor no longer tells of it, so
  // the buffer is emptied before every wait.
  void serveUntilStopped(Display* data) {
    pollfd watched[2] = {{ConnectionNumber(data), POLLIN, 0}, {stopSignal_.get(), POLLIN, 0}};
    while (true) {
      XRecordProcessReplies(data);
      if (poll(watched, 2, -1) < 0 && errno != EINTR) return;
      if (watched[1].revents != 0) return;
    }
  }

  // No event ever comes: the chord simply never fires in this run.
  static void reportNotStarted(const std::string& problem) {
    std::fprintf(stderr, "Lintrove: the keyboard hook is not observing keys: %s.\n",
                 problem.c_str());
  }

  static void onRecorded(XPointer closure, XRecordInterceptData* recorded) {
    if (recorded->category == XRecordFromServer &&
        recorded->data_len * 4 >= sizeof(xEvent)) {  // data_len counts 4-byte units
      const auto* event = reinterpret_cast<const xEvent*>(recorded->data);
      const auto& events = reinterpret_cast<X11RecordHook*>(closure)->events_;
      switch (event->u.u.type & 0x7f) {  // the top bit marks events sent by clients
        case KeyPress:
          events({KeyEventKind::Pressed, event->u.u.detail});
          break;
        case KeyRelease:
          events({KeyEventKind::Released, event->u.u.detail});
          break;
      }
    }
    XRecordFreeData(recorded);
  }

  KeyEvents events_;
  std::thread observer_;
  UniqueFd stopSignal_;
};

}  // namespace

std::unique_ptr<KeyboardHook> makeKeyboardHook() { return std::make_unique<X11RecordHook>(); }

}  // namespace lintrove
