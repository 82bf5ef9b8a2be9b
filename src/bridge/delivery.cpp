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

void Delivery::settle(BridgeOutcome outcome) {
  if (settled_) return;
  settled_ = true;
  if (abandoned_) return finishIfDone();
  constexpr auto kReplaceInvalidUtf8 = nlohmann::json::error_handler_t::replace;
  const bool rejected = outcome.rejection.has_value();
  std::string value =
      rejected ? nlohmann::json(*outcome.rejection).dump(-1, ' ', false, kReplaceInvalidUtf8)
               : std::move(outcome.json);
  // Every resolved call carries a value, if only null.
  if (value.empty()) value = "null";
  queue_.push_back({openingOf(id_) + ",\"outcome\":\"" + (rejected ? "reject" : "resolve") +
                        "\",\"shortRecords\":" + flag(outcome.form == PageForm::ShortRecords) +
                        ",\"value\":",
                    std::move(value)});
  sendWhatFits();
}

void Delivery::abandon() {
  if (abandoned_) return;
  abandoned_ = true;
  queue_.clear();
  if (events_.abandoned) events_.abandoned();
  finishIfDone();
}

void Delivery::sendWhatFits() {
  while (!abandoned_ && !queue_.empty() && inFlight_ < kInFlight) {
    Envelope next = std::move(queue_.front());
    queue_.pop_front();
    std::string envelope = std::move(next.opening);
    envelope.reserve(envelope.size() + next.value.size() + 1);
    envelope += next.value;
    envelope += '}';
    next.value = {};
    ++inFlight_;
    sink_.send(std::move(envelope),
               [self = shared_from_this()](bool wanted) { self->taken(wanted); });
  }
  finishIfDone();
}

void Delivery::taken(bool wanted) {
  --inFlight_;
  // A page that was reloaded meanwhile, or that has already failed the call,
  // wants no more of it.
  if (!wanted) abandon();
  sendWhatFits();
}

void Delivery::finishIfDone() {
  if (finished_ || inFlight_ > 0) return;
  // Kept until the call has settled, so that its id stays taken while it runs.
  const bool nothingLeft = settled_ && (abandoned_ || queue_.empty());
  if (!nothingLeft) return;
  finished_ = true;
  if (events_.finished) events_.finished();
}

}  // namespace lintrove
