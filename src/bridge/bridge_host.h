#pragma once
// The native end of the bridge: takes the page's messages, runs each call on a
// bounded pool of workers, and delivers its pieces and its answer back to the
// page.
// A web-view backend owns one, for the life of the process, and feeds it
// through the primitives of page_port.h.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "bridge/call_pool.h"
#include "bridge/delivery.h"
#include "bridge/method_table.h"
#include "bridge/page_message.h"
#include "bridge/page_port.h"

namespace lintrove {

class BridgeHost : private EnvelopeSink {
 public:
  BridgeHost(const BridgeTable& table, PagePort& port, std::string pageOrigin);
  BridgeHost(const BridgeHost&) = delete;
  BridgeHost& operator=(const BridgeHost&) = delete;

  // For the page's main frame, before any of its own scripts.
  std::string documentStartScript() const;

  // A text the page's glue posted. Main thread only.
  void receive(std::string_view message, const BridgeCaller& caller);

  // The main frame has begun showing a new document: the calls of the one
  // before are waited for no more. Main thread only.
  void pageReplaced();

  // At quit: every call is asked to stop, those still queued with the rest.
  // Destroying the host then waits only for calls that are ending. Main
  // thread only.
  void stopCalls();

 private:
  class RunningCall;

  void start(BridgeRequest request);
  void stop(const std::string& id);
  void run(const std::shared_ptr<RunningCall>& call, const BridgeRequest& request);
  void send(std::string envelope, std::function<void(bool)> taken) override;

  const BridgeTable& table_;
  PagePort& port_;
  const std::string pageOrigin_;
  // Calls not yet answered in full, by id; main thread only.
  std::unordered_map<std::string, std::shared_ptr<RunningCall>> calls_;
  // The bounds of methods with a bound on running calls, by name; fixed.
  std::unordered_map<std::string, CallPool::RunLimit> limits_;
  // Last, so that its workers end before what they use.
  CallPool pool_;
};

}  // namespace lintrove
