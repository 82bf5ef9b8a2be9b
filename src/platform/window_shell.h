#pragma once
// The window context: how App and the hotkey reach the window shell without
// knowing which toolkit draws it. Every operation may be called from any
// thread; window work is queued to the main thread in call order.
#include <string>

namespace lintrove {

// Where the page's panel lies in the window, in the window's logical pixels.
struct PanelBounds {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int cornerRadius = 0;
};

class WindowContext {
 public:
  virtual ~WindowContext() = default;
  // Show, raise and focus the window (queued, returns at once).
  virtual void show() = 0;
  // Take the window off the screen without closing it (queued, returns at once).
  virtual void hide() = 0;
  // Keep the window above normal windows (queued, returns at once).
  virtual void keepOnTop(bool on) = 0;
  // What the global chord does: hides the window when it is shown and has the
  // keyboard focus; otherwise shows it above the others, raised and focused
  // (queued, returns at once).
  virtual void bringForwardOrHide() = 0;
  // Where the page's panel lies: the window takes the pointer only there, and
  // where the screen cannot show transparency it shows only that (queued,
  // returns at once).
  virtual void setPanelShape(const PanelBounds& panel) = 0;
  // Run the folder dialog attached to the window; blocks the calling thread
  // (never the main thread) until the user answers. Empty on cancel or error.
  // The window, when shown, has the keyboard focus back afterwards.
  virtual std::string chooseFolder(const std::string& title, const std::string& startFolder) = 0;
};

}  // namespace lintrove
