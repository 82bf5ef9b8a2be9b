#pragma once
// The WebKitGTK primitives under the bridge (see bridge/page_port.h): the glue
// injected at document start, a script message handler in an isolated world
// that forwards the page's messages from its main frame, and scripts evaluated
// in the page.
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "bridge/bridge_host.h"
#include "platform/linux/gtk_main_queue.h"

namespace lintrove {

class WebKitBridgeTransport final : public PagePort {
 public:
  WebKitBridgeTransport(const BridgeTable& table, MainThreadQueue& queue, std::string pageOrigin);
  WebKitBridgeTransport(const WebKitBridgeTransport&) = delete;
  WebKitBridgeTransport& operator=(const WebKitBridgeTransport&) = delete;

  // Adds the scripts and the message handler; `view` tells whose page calls.
  void attach(WebKitUserContentManager* manager, WebKitWebView* view);
  // At quit, before the view goes (main thread): every call is asked to stop,
  // and nothing of the page comes back to the bridge any more. Destroying the
  // transport then waits for the calls' threads.
  void detach();

  void runOnMainThread(std::function<void()> task) override;
  void evaluate(std::string script, std::function<void(bool)> done) override;

 private:
  static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void onMessage(WebKitUserContentManager* manager, WebKitJavascriptResult* message,
                        gpointer self);
  void accept(const std::string& envelope);

  // Wraps a callback of the view so that it does nothing once detached.
  template <typename... Args>
  std::function<void(Args...)> whileAttached(std::function<void(Args...)> callback) const;

  MainThreadQueue& queue_;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* manager_ = nullptr;
  // Main thread only; shared with the callbacks still to come from the view.
  std::shared_ptr<bool> attached_ = std::make_shared<bool>(false);
  BridgeHost host_;  // last: its workers end first
};

// "scheme://host[:port]" of an address, or the address itself when it has no host.
std::string originOfUri(const char* uri);

}  // namespace lintrove
