#pragma once
// One call's answer on its way to the page, as envelopes the page's receiver
// takes one at a time. Main thread only.
//
// Envelopes (JSON objects):
//   a piece, sent before the answer:
//     {"id", "piece": true, "shortRecords", "value"}
//   a part of the answer: a rejection (its text) or a resolved value, whole or
//   as JSON arrays whose concatenation is the list:
//     {"id", "index", "count", "outcome": "resolve"|"reject", "shortRecords",
//      ["headOfListLength",] "value"}
//   A head (part 0 of a long list, with headOfListLength) may leave before the
//   parts after it are made: then its count is 0, and those parts carry it.
//
// A few envelopes are in flight at a time, which keeps the page supplied
// without flooding its message queue (it works through that without
// painting). A head travels alone: what follows waits until the page has
// drawn it.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bridge/method_table.h"

namespace lintrove {

class EnvelopeSink {
 public:
  virtual ~EnvelopeSink() = default;
  // Hands one envelope to the page's receiver. `taken` runs once the page has
  // taken it (a head: once it has drawn it) with whether the call is still
  // wanted.
  virtual void send(std::string envelope, bool head, std::function<void(bool wanted)> taken) = 0;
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
  // The answer; with `laterPartsDue`, addLaterParts follows with the rest.
  void settle(BridgeOutcome outcome, bool laterPartsDue);
  void addLaterParts(std::vector<std::string> parts);
  // The page has stopped the call: nothing more goes to it.
  void abandon();

  bool isAbandoned() const { return abandoned_; }

 private:
  struct Envelope {
    std::string opening;  // the envelope up to its value
    std::string value;
    bool head = false;
  };

  void addPart(std::size_t index, std::size_t count, std::string value);
  void sendWhatFits();
  void taken(bool head, bool wanted);
  void finishIfDone();

  const std::string id_;
  EnvelopeSink& sink_;
  Events events_;
  std::deque<Envelope> queue_;
  bool settled_ = false;
  bool laterPartsDue_ = false;
  bool rejected_ = false;
  bool shortRecords_ = false;
  std::size_t headOfListLength_ = 0;
  std::size_t partsSoFar_ = 0;
  std::size_t inFlight_ = 0;
  bool headUndrawn_ = false;
  bool abandoned_ = false;
  bool finished_ = false;
};

}  // namespace lintrove
