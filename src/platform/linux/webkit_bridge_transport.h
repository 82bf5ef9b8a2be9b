#pragma once
// Carries bridge calls between the page and the method table: call messages
// arrive through a script message handler in an isolated world; each call runs
// on a thread of its own; its outcome goes back to the page's receiver in
// parts, each part a single message to the web process.
#include <webkit2/webkit2.h>

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/bridge_contract.h"
#include "platform/linux/gtk_main_queue.h"

namespace lintrove {

class BridgeTransport {
 public:
  BridgeTransport(const BridgeTable& table, MainThreadQueue& queue, std::string pageOrigin);
  BridgeTransport(const BridgeTransport&) = delete;
  BridgeTransport& operator=(const BridgeTransport&) = delete;

  // Adds the bridge scripts and the message handler; `view` tells whose page calls.
  void attach(WebKitUserContentManager* manager, WebKitWebView* view);

 private:
  struct Delivery;

  static void onMessage(WebKitUserContentManager* manager, WebKitJavascriptResult* message,
                        gpointer self);
  void accept(const std::string& envelope);
  void startCall(BridgeRequest request);
  void finishCall(const std::shared_ptr<Delivery>& delivery);
  static void addLaterParts(const std::shared_ptr<Delivery>& delivery,
                            std::vector<std::string> parts);
  static void finishedOrSendMore(const std::shared_ptr<Delivery>& delivery);
  static void sendWhatFits(const std::shared_ptr<Delivery>& delivery);
  static void sendPart(const std::shared_ptr<Delivery>& delivery);
  static void onPartTaken(GObject* view, GAsyncResult* result, gpointer delivery);
  static void onHeadTaken(GObject* view, GAsyncResult* result, gpointer delivery);
  static void partSettled(gpointer delivery, JSCValue* taken);

  const BridgeTable& table_;
  MainThreadQueue& queue_;
  const std::string pageOrigin_;
  WebKitWebView* view_ = nullptr;
  std::unordered_set<std::string> startedIds_;  // calls not yet answered in full; main thread only
};

// "scheme://host[:port]" of an address, or the address itself when it has no host.
std::string originOfUri(const char* uri);

}  // namespace lintrove
