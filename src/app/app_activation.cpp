#include <string>

#include "app/app.h"
#include "core/key_event.h"
#include "core/log.h"
#include "core/log_format.h"
#include "platform/accessibility.h"
#include "platform/keyboard_hook.h"

namespace lintrove {

void App::ensureAccessibility() {
  const bool trusted = IsAccessibilityTrusted() == 1;
  log("AXIsProcessTrusted: " + std::string(yesNo(trusted)));
  if (trusted) {
    log("accessibility OK, skip");
    return;
  }
  log("accessibility NOT OK, prompting...");
  promptForAccessibility();
}

void App::registerHotkey() {
  log("registerHotkey: start");
  std::unique_ptr<KeyboardHook> hook = makeKeyboardHook();
  // The hook sees every key, passwords included: nothing about keys is logged.
  hook->registerChord(KeyEventKind::Pressed, {"cmd", "shift", "f"}, [this](const KeyEvent&) {
    log("HOTKEY TRIGGERED");
    WindowContext* ctx = ctx_.load();
    ctx->show();
    ctx->keepOnTop(true);
    // Folders the index could not watch are checked while the user types.
    if (nameIndex_) nameIndex_->windowShown();
  });
  log("registerHotkey: calling hook.Start()");
  std::shared_ptr<KeyEventStream> events = hook->start();
  log("registerHotkey: hook.Start() done, ch not nil: " + std::string(yesNo(events != nullptr)));
  hook->dispatch(events).wait();
  log("registerHotkey: hook.Process exited (bad)");
}

}  // namespace lintrove
