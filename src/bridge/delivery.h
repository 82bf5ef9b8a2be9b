#pragma once
// One call's answer on its way to the page, as envelopes the page's receiver
// takes one at a time. Main thread only.
//
// Envelopes (JSON objects):
//   a piece, sent before the answer:
//     {"id", "piece": true, "shortRecords", "value"}
//   the answer: a rejection (its text) or a resolved value:
//     {"id", "outcome": "resolve"|"reject", "shortRecords", "value"}
//
// A few envelopes are in flight at a time, which keeps the page supplied
// without flooding its message queue (it works through that without
// painting).
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "bridge/method_table.h"

namespace lintrove {

class EnvelopeSink {
 public:
  virtual ~EnvelopeSink() = default;
  // Hands one envelope to the page's receiver. `taken` runs once the page has
  // taken it, with whether the call is still wanted.
  virtual void send(std::string envelope, std::function<void(bool wanted)> taken) = 0;
};

class Delivery : public std::enable_shared_from_this<Delivery> {
 public:
  static constexpr std::size_t kInFlight = 2;

  struct Events {
    std::function<void()> abandoned;  // the page no longer waits for the call
    std::function<void()> finished;   // settled, nothing more to send, all sent taken
  };

  Delivery(std::string id, EnvelopeSink& sink, Events events);

  void addPiece(std::string json, PageForm form);
  void settle(BridgeOutcome outcome);
  // The page has stopped the call: nothing more goes to it.
  void abandon();

  bool isAbandoned() const { return abandoned_; }

 private:
  struct Envelope {
    std::string opening;  // the envelope up to its value
    std::string value;
  };

  void sendWhatFits();
  void taken(bool wanted);
  void finishIfDone();

  const std::string id_;
  EnvelopeSink& sink_;
  Events events_;
  std::deque<Envelope> queue_;
  bool settled_ = false;
  std::size_t inFlight_ = 0;
  bool abandoned_ = false;
  bool finished_ = false;
};

}  // namespace lintrove
