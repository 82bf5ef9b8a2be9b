#pragma once
// What a web-view backend provides to the bridge: a handful of primitives.
// Besides these, the backend
//  - injects BridgeHost::documentStartScript() into the page's main frame
//    before any of the page's own scripts, and
//  - hands BridgeHost::receive every text the page's glue posts (see
//    page_glue.h), with the sender's frame and origin as the web view knows
//    them, on the main thread.
#include <functional>
#include <string>

namespace lintrove {

class PagePort {
 public:
  virtual ~PagePort() = default;

  // Runs `task` on the main thread, after the tasks posted before it; callable
  // from any thread, never waits.
  virtual void runOnMainThread(std::function<void()> task) = 0;

  // Called on the main thread; calls back there. Runs `script` in the page's
  // own world of its main frame; `done` learns whether its value was `true`
  // (false too when it failed).
  virtual void evaluate(std::string script, std::function<void(bool)> done) = 0;
};

}  // namespace lintrove
