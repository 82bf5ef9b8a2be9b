#pragma once
// Global activation on sessions where no program may watch the keyboard
// (Wayland): a shortcut that the desktop itself keeps, through the desktop
// portal's global shortcuts.
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

namespace lintrove {

// A Wayland session: WAYLAND_DISPLAY is set or XDG_SESSION_TYPE is "wayland".
// Windows still run through XWayland there, but keys typed into other
// programs' windows are out of an X client's sight.
bool isWaylandSession();

struct SessionShortcut {
  std::string applicationId;     // named to the portal's host registry, where it has one
  std::string id;                // the shortcut's name for the desktop, e.g. "toggle"
  std::string description;       // shown in the desktop's shortcut settings
  std::string preferredTrigger;  // e.g. "LOGO+SHIFT+f"; the desktop (or the user) decides
};

// Binds the shortcut, calls `bound` once the desktop has bound it, and then
// `activated` on the calling thread at each press, for as long as the desktop
// keeps the binding or until `stop` is requested, which ends even a request
// the desktop has not answered yet. Returns why there is no binding: the
// session offers no global shortcuts, the user refused it, the desktop ended
// it, or it was stopped. Progress goes to `log`.
std::string runSessionShortcut(const SessionShortcut& shortcut,
                               const std::function<void()>& activated,
                               const std::function<void(std::string_view)>& log,
                               const std::function<void()>& bound, std::stop_token stop);

}  // namespace lintrove
