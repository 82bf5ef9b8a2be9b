#pragma once
// The window context: how App and the hotkey reach the window shell without
// knowing which toolkit draws it. Every operation may be called from any
// thread; window work is queued to the main thread in call order.
#include <string>

namespace lintrove {

class WindowContext {
 public:
  virtual ~WindowContext() = default;
  // Show, raise and focus the window (queued, returns at once).
  virtual void show() = 0;
  // Take the window off the screen without closing it (queued, returns at once).
  virtual void hide() = 0;
  // Keep the window above normal windows (queued, returns at once).
  virtual void keepOnTop(bool on) = 0;
  // The page's panel covers the window's top `height` pixels, corners rounded
  // by `cornerRadius`: where the screen cannot show transparency, the window
  // shows only that (queued, returns at once).
  virtual void setPanelShape(int height, int cornerRadius) = 0;
  // Run the folder dialog attached to the window; blocks the calling thread
  // (never the main thread) until the user answers. Empty on cancel or error.
  // The window, when shown, has the keyboard focus back afterwards.
  virtual std::string chooseFolder(const std::string& title, const std::string& startFolder) = 0;
};

}  // namespace lintrove
