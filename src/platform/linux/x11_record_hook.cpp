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

#include "core/chord_dispatcher.h"
#include "core/key_names.h"
#include "platform/keyboard_hook.h"
#include "platform/linux/x11_record_display.h"

namespace lintrove {

namespace {

// Bounds how long data that Xlib has already read can wait to be handled.
constexpr int kPollIntervalMs = 50;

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
    if (observer_.joinable()) {
      const uint64_t one = 1;
      (void)!write(stopSignal_, &one, sizeof one);
      observer_.join();
    }
    if (stopSignal_ >= 0) close(stopSignal_);
    if (events_) events_->close();
  }

  void registerChord(KeyEventKind kind, const std::vector<std::string>& keyNames,
                     ChordCallback callback) override {
    std::vector<const KeyPosition*> keys;
    for (const std::string& name : keyNames) {
      const KeyPosition* key = findKeyPosition(name);
      if (key == nullptr) throw std::invalid_argument("unknown key name \"" + name + "\"");
      keys.push_back(key);
    }
    rule_->addChord(kind, resolveKeyCodes(keys), std::move(callback));
  }

  std::shared_ptr<KeyEventStream> start() override {
    if (events_) return events_;
    events_ = std::make_shared<KeyEventStream>();
    stopSignal_ = eventfd(0, EFD_CLOEXEC);
    // An observer that could not be told to stop would hang whoever destroys the hook.
    if (stopSignal_ < 0) {
      reportNotStarted(std::string("cannot create its stop signal: ") + std::strerror(errno));
    } else {
      observer_ = std::thread([this] { observe(); });
    }
    return events_;
  }

  std::future<void> dispatch(std::shared_ptr<KeyEventStream> events) override {
    return dispatchChords(rule_, std::move(events));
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
                                                  reinterpret_cast<XPointer>(events_.get()))) {
      XFlush(data);
      pollUntilStopped(data);
      XRecordDisableContext(control.display, context);
    } else {
      reportNotStarted("the X server refused to record key events");
    }
    if (context != 0) XRecordFreeContext(control.display, context);
    XSync(control.display, False);
    XCloseDisplay(data);
    XCloseDisplay(control.display);
  }

  void pollUntilStopped(Display* data) {
    pollfd watched[2] = {{ConnectionNumber(data), POLLIN, 0}, {stopSignal_, POLLIN, 0}};
    while (true) {
      if (poll(watched, 2, kPollIntervalMs) < 0 && errno != EINTR) return;
      if (watched[1].revents != 0) return;
      XRecordProcessReplies(data);
    }
  }

  // The stream stays open: the chord simply never fires in this run.
  static void reportNotStarted(const std::string& problem) {
    std::fprintf(stderr, "Lintrove: the keyboard hook is not observing keys: %s.\n",
                 problem.c_str());
  }

  static void onRecorded(XPointer closure, XRecordInterceptData* recorded) {
    if (recorded->category == XRecordFromServer &&
        recorded->data_len * 4 >= sizeof(xEvent)) {  // data_len counts 4-byte units
      const auto* event = reinterpret_cast<const xEvent*>(recorded->data);
      auto* events = reinterpret_cast<KeyEventStream*>(closure);
      switch (event->u.u.type & 0x7f) {  // the top bit marks events sent by clients
        case KeyPress:
          events->push({KeyEventKind::Pressed, event->u.u.detail});
          break;
        case KeyRelease:
          events->push({KeyEventKind::Released, event->u.u.detail});
          break;
      }
    }
    XRecordFreeData(recorded);
  }

  std::shared_ptr<ChordRule> rule_ = std::make_shared<ChordRule>();
  std::shared_ptr<KeyEventStream> events_;
  std::thread observer_;
  int stopSignal_ = -1;
};

}  // namespace

std::unique_ptr<KeyboardHook> makeKeyboardHook() { return std::make_unique<X11RecordHook>(); }

}  // namespace lintrove
