#include <iostream>
#include <string>
#include <string_view>

#include "app/app.h"
#include "app/app_commands.h"
#include "core/key_event.h"
#include "core/log.h"
#include "core/log_format.h"
#include "core/log_lines.h"
#include "platform/accessibility.h"
#include "platform/keyboard_hook.h"
#include "platform/session_shortcut.h"

namespace lintrove {

void App::ensureAccessibility() {
  const bool trusted = IsAccessibilityTrusted() == 1;
  log(logLine(kAccessibilityChecked, {yesNo(trusted)}));
  if (trusted) {
    log(kAccessibilityTrusted);
    return;
  }
  log(kAccessibilityPrompting);
  promptForAccessibility();
}

void App::showOnTop() {
  WindowContext* ctx = ctx_.load();
  ctx->show();
  ctx->keepOnTop(true);
}

void App::registerHotkey() {
  log(kHotkeyRegistering);
  std::unique_ptr<KeyboardHook> hook = makeKeyboardHook();
  // The hook sees every key, passwords included: nothing about keys is logged.
  hook->registerChord(KeyEventKind::Pressed, {"cmd", "shift", "f"}, [this](const KeyEvent&) {
    log(kHotkeyTriggered);
    showOnTop();
  });
  log(kHotkeyStarting);
  std::shared_ptr<KeyEventStream> events = hook->start();
  log(logLine(kHotkeyStarted, {yesNo(events != nullptr)}));
  hook->dispatch(events).wait();
  log(kHotkeyEnded);
}

void App::bindSessionShortcut() {
  log("bindSessionShortcut: Wayland session, asking the desktop portal");
  const SessionShortcut shortcut{kApplicationId, "toggle", "Show Lintrove", "LOGO+SHIFT+f"};
  const std::string reason = runSessionShortcut(
      shortcut,
      [this] {
        log(kShortcutTriggered);
        showOnTop();
      },
      [](std::string_view line) { log(line); });
  const std::string advice =
      "No global shortcut on this Wayland session (" + reason +
      "): bind a key to `lintrove --toggle` in the desktop's keyboard settings"
      " (on GNOME: lintrove --bind-gnome-shortcut)";
  std::cerr << advice << std::endl;
  log(advice);
}

}  // namespace lintrove
