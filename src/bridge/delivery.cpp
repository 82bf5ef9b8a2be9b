#include "bridge/delivery.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace lintrove {

namespace {

std::string openingOf(const std::string& id) { return "{\"id\":\"" + id + "\""; }

const char* flag(bool value) { return value ? "true" : "false"; }

}  // namespace

Delivery::Delivery(std::string id, EnvelopeSink& sink, Events events)
    : id_(std::move(id)), sink_(sink), events_(std::move(events)) {}

void Delivery::addPiece(std::string json, PageForm form) {
  if (abandoned_ || settled_) return;
  queue_.push_back({openingOf(id_) + ",\"piece\":true,\"shortRecords\":" +
                        flag(form == PageForm::ShortRecords) + ",\"value\":",
                    std::move(json)});
  sendWhatFits();
}

void Delivery::settle(BridgeOutcome outcome, bool laterPartsDue) {
  if (settled_) return;
  settled_ = true;
  laterPartsDue_ = laterPartsDue && !outcome.rejection;
  rejected_ = outcome.rejection.has_value();
  shortRecords_ = outcome.form == PageForm::ShortRecords;
  if (rejected_) {
    constexpr auto kReplaceInvalidUtf8 = nlohmann::json::error_handler_t::replace;
    addPart(0, 1, nlohmann::json(*outcome.rejection).dump(-1, ' ', false, kReplaceInvalidUtf8));
  } else {
    std::vector<std::string>& parts = outcome.parts;
    // Every resolved call carries a value, if only null.
    if (parts.empty() && !laterPartsDue_) parts.push_back("null");
    headOfListLength_ = outcome.headOfListLength;
    // Only a head goes before the count of parts is known.
    const std::size_t count = laterPartsDue_ ? 0 : parts.size();
    for (std::string& part : parts) addPart(partsSoFar_, count, std::move(part));
  }
  sendWhatFits();
}

void Delivery::addLaterParts(std::vector<std::string> parts) {
  if (!laterPartsDue_) return;
  laterPartsDue_ = false;
  // The page settles the call on the part that completes the count.
  if (parts.empty()) parts.push_back("[]");
  const std::size_t count = partsSoFar_ + parts.size();
  for (std::string& part : parts) addPart(partsSoFar_, count, std::move(part));
  sendWhatFits();
}

void Delivery::addPart(std::size_t index, std::size_t count, std::string value) {
  ++partsSoFar_;
  if (abandoned_) return;
  const bool head = index == 0 && headOfListLength_ > 0;
  std::string opening = openingOf(id_) + ",\"index\":" + std::to_string(index) +
                        ",\"count\":" + std::to_string(count) + ",\"outcome\":\"" +
                        (rejected_ ? "reject" : "resolve") +
                        "\",\"shortRecords\":" + flag(shortRecords_);
  if (head) opening += ",\"headOfListLength\":" + std::to_string(headOfListLength_);
  opening += ",\"value\":";
  queue_.push_back({std::move(opening), std::move(value), head});
}

void Delivery::abandon() {
  if (abandoned_) return;
  abandoned_ = true;
  queue_.clear();
  if (events_.abandoned) events_.abandoned();
  finishIfDone();
}

void Delivery::sendWhatFits() {
  while (!abandoned_ && !queue_.empty() && inFlight_ < kInFlight && !headUndrawn_) {
    Envelope next = std::move(queue_.front());
    queue_.pop_front();
    std::string envelope = std::move(next.opening);
    envelope.reserve(envelope.size() + next.value.size() + 1);
    envelope += next.value;
    envelope += '}';
    next.value = {};
    ++inFlight_;
    headUndrawn_ = next.head;
    sink_.send(
        std::move(envelope), next.head,
        [self = shared_from_this(), head = next.head](bool wanted) { self->taken(head, wanted); });
  }
  finishIfDone();
}

void Delivery::taken(bool head, bool wanted) {
  --inFlight_;
  if (head) headUndrawn_ = false;
  // A page that was reloaded meanwhile, or that has already failed the call,
  // wants no more of it.
  if (!wanted) abandon();
  sendWhatFits();
}

void Delivery::finishIfDone() {
  if (finished_ || inFlight_ > 0) return;
  // Kept until the call has settled, so that its id stays taken while it runs.
  const bool nothingLeft = settled_ && (abandoned_ || (!laterPartsDue_ && queue_.empty()));
  if (!nothingLeft) return;
  finished_ = true;
  if (events_.finished) events_.finished();
}

}  // namespace lintrove
