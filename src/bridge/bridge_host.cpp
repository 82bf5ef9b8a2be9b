#include "bridge/bridge_host.h"

#include <iostream>
#include <sstream>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

#include "bridge/page_glue.h"

namespace lintrove {

class BridgeHost::RunningCall final : public BridgeCall,
                                      public std::enable_shared_from_this<RunningCall> {
 public:
  explicit RunningCall(PagePort& port) : port_(port) {}

  std::stop_token stopToken() const override { return stop_.get_token(); }

  void sendPiece(std::string json, PageForm form) override {
    if (stop_.stop_requested()) return;
    port_.runOnMainThread([self = shared_from_this(), json = std::move(json), form]() mutable {
      self->delivery->addPiece(std::move(json), form);
    });
  }

  void requestStop() { stop_.request_stop(); }
  bool stopRequested() const { return stop_.stop_requested(); }

  // Made on the main thread before the call runs, touched only there.
  std::shared_ptr<Delivery> delivery;

 private:
  PagePort& port_;
  std::stop_source stop_;
};

BridgeHost::BridgeHost(const BridgeTable& table, PagePort& port, std::string pageOrigin)
    : table_(table), port_(port), pageOrigin_(std::move(pageOrigin)) {
  for (const auto& [name, method] : table_.methods()) {
    if (method.maxRunning > 0) limits_[name].max = method.maxRunning;
  }
}

std::string BridgeHost::documentStartScript() const {
  std::vector<std::string> names;
  for (const auto& [name, method] : table_.methods()) names.push_back(name);
  return pageGlueScript(names);
}

void BridgeHost::receive(std::string_view message, const BridgeCaller& caller) {
  if (auto refused = refusedCallerMessage(caller, pageOrigin_)) {
    std::cerr << *refused << '\n';
    return;
  }
  std::optional<PageMessage> parsed = parsePageMessage(message);
  if (!parsed) {
    std::cerr << "Dropped a malformed bridge message\n";
    return;
  }
  if (auto* request = std::get_if<BridgeRequest>(&*parsed)) {
    start(std::move(*request));
  } else {
    stop(std::get<BridgeStop>(*parsed).id);
  }
}

void BridgeHost::start(BridgeRequest request) {
  if (calls_.contains(request.id)) {
    std::cerr << "Dropped a bridge call that reuses the id " << request.id << '\n';
    return;
  }
  auto call = std::make_shared<RunningCall>(port_);
  std::weak_ptr<RunningCall> weak = call;
  call->delivery =
      std::make_shared<Delivery>(request.id, static_cast<EnvelopeSink&>(*this),
                                 Delivery::Events{[weak] {
                                                    if (auto held = weak.lock())
                                                      held->requestStop();
                                                  },
                                                  [this, id = request.id] { calls_.erase(id); }});
  calls_.emplace(request.id, call);
  const auto limit = limits_.find(request.method);
  const std::string method = request.method;
  const bool queued =
      pool_.submit([this, call, request = std::move(request)] { run(call, request); },
                   limit == limits_.end() ? nullptr : &limit->second);
  if (!queued) {
    call->delivery->settle(
        BridgeOutcome::reject("no thread is free to run '" + method + "'; try again"));
  }
}

void BridgeHost::stop(const std::string& id) {
  const auto found = calls_.find(id);
  if (found == calls_.end()) return;
  // Keep the call alive past its own removal from the map.
  const std::shared_ptr<RunningCall> call = found->second;
  call->delivery->abandon();
}

void BridgeHost::pageReplaced() {
  std::vector<std::shared_ptr<RunningCall>> running;
  for (const auto& [id, call] : calls_) running.push_back(call);
  for (const auto& call : running) call->delivery->abandon();
}

void BridgeHost::stopCalls() {
  for (const auto& [id, call] : calls_) call->requestStop();
}

void BridgeHost::run(const std::shared_ptr<RunningCall>& call, const BridgeRequest& request) {
  std::ostringstream diagnostics;
  BridgeOutcome outcome = call->stopRequested() ? BridgeOutcome::reject("call stopped")
                                                : table_.call(request.method, request.argumentsJson,
                                                              diagnostics, *call);
  if (const std::string text = diagnostics.str(); !text.empty()) std::cerr << text;
  port_.runOnMainThread([call, outcome = std::move(outcome)]() mutable {
    call->delivery->settle(std::move(outcome));
  });
}

void BridgeHost::send(std::string envelope, std::function<void(bool)> taken) {
  // Every envelope is a JSON text made by our encoders, so the script is a call
  // with one JSON value and nothing a file name could change; the engine reads
  // such a script with its JSON parser, and the value needs no second parse.
  std::string script = std::string(kPageReceiverName) + "(";
  script.reserve(script.size() + envelope.size() + 1);
  script += envelope;
  script += ')';
  envelope = {};
  port_.evaluate(std::move(script), std::move(taken));
}

}  // namespace lintrove
