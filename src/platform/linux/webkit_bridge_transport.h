#pragma once
// Carries bridge calls between the page and the method table: call messages
// arrive through a script message handler in an isolated world; each call runs
// on a thread of its own; the page fetches the outcome from our scheme, the
// request held open until the call has finished.
#include <webkit2/webkit2.h>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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

  // Serves "<call id>/<part>" below the answer path (main thread).
  void serveAnswer(WebKitURISchemeRequest* request, std::string_view idAndPart);

 private:
  struct Answer {
    bool started = false;
    std::optional<BridgeOutcome> outcome;
    std::map<std::size_t, WebKitURISchemeRequest*> waiting;  // held open, one ref each
    std::vector<bool> served;
  };

  static void onMessage(WebKitUserContentManager* manager, WebKitJavascriptResult* message,
                        gpointer self);
  void accept(const std::string& envelope);
  void startCall(BridgeRequest request);
  void finishCall(const std::string& id, BridgeOutcome outcome);
  void servePart(const std::string& id, Answer& answer, std::size_t part,
                 WebKitURISchemeRequest* request);

  const BridgeTable& table_;
  MainThreadQueue& queue_;
  const std::string pageOrigin_;
  WebKitWebView* view_ = nullptr;
  std::unordered_map<std::string, Answer> answers_;  // main thread only
};

// "scheme://host[:port]" of an address, or the address itself when it has no host.
std::string originOfUri(const char* uri);

}  // namespace lintrove
