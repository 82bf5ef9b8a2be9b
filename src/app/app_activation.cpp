#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <string>
#include <string_view>

#include "app/app.h"
#include "app/app_commands.h"
#include "core/key_event.h"
#include "core/log.h"
#include "core/log_format.h"
#include "core/log_lines.h"
#include "core/unique_fd.h"
#include "platform/accessibility.h"
#include "platform/desktop_notice.h"
#include "platform/keyboard_hook.h"
#include "platform/session_shortcut.h"
#include "platform/user_files.h"

namespace lintrove {
namespace {

// Someone who started the app from a terminal sees no window: one line says
// how to bring it forward.
void tellTerminalHowToSummon(std::string_view how) {
  if (!::isatty(STDOUT_FILENO)) return;
  std::cout << "Lintrove runs in the background: " << how
            << " to search (`lintrove --quit` ends it)." << std::endl;
}

}  // namespace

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

void App::summon() { ctx_.load()->bringForwardOrHide(); }

void App::registerHotkey() {
  log(kHotkeyRegistering);
  keyboardHook_ = makeKeyboardHook();
  // The hook sees every key, passwords included: nothing about keys is logged.
  chordRule_.addChord(KeyEventKind::Pressed, keyboardHook_->keyCodesOf({"cmd", "shift", "f"}),
                      [this](const KeyEvent&, bool anew) {
                        // Held down, the chord repeats; it acts once, rather than
                        // flickering the window in and out.
                        if (!anew) return;
                        log(kHotkeyTriggered);
                        summon();
                      });
  log(kHotkeyStarting);
  keyboardHook_->start([this](const KeyEvent& event) { chordRule_.apply(event); });
  log(logLine(kHotkeyStarted, {yesNo(true)}));
  tellTerminalHowToSummon("press left Super+Shift+F");
}

void App::bindSessionShortcut(std::stop_token stop) {
  log("bindSessionShortcut: Wayland session, asking the desktop portal");
  const SessionShortcut shortcut{kApplicationId, "toggle", "Show Lintrove", "LOGO+SHIFT+f"};
  const std::string reason = runSessionShortcut(
      shortcut,
      [this] {
        log(kShortcutTriggered);
        summon();
      },
      [](std::string_view line) { log(line); },
      [] {
        tellTerminalHowToSummon(
            "press the shortcut the desktop keeps for it (Super+Shift+F unless you chose another)");
      },
      stop);
  if (stop.stop_requested()) return;
  const std::string advice =
      "No global shortcut on this Wayland session (" + reason +
      "): bind a key to `lintrove --toggle` in the desktop's keyboard settings"
      " (on GNOME: lintrove --bind-gnome-shortcut)";
  std::cerr << advice << std::endl;
  log(advice);
  // Once for the user, not at every login: the desktop will not grow the
  // shortcut, and a bound key leaves the portal as it was. Where no mark can
  // be kept the notice comes each time.
  const UniqueFd mark(::open(shortcutAdviceMarkPath().c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!mark && errno == EEXIST) {
    log(logLine(kShortcutAdvice, {"given before"}));
    return;
  }
  log(logLine(kShortcutAdvice, {"sent"}));
  sendDesktopNotice("shortcut", "Lintrove needs a key",
                    "This desktop keeps no global shortcut for Lintrove. Bind a key to "
                    "\u201clintrove --toggle\u201d in the keyboard settings (on GNOME, run "
                    "\u201clintrove --bind-gnome-shortcut\u201d once).");
}

}  // namespace lintrove
