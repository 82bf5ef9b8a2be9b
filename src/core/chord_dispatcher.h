#pragma once
// Runs chord callbacks off the thread that observes keys and off the caller's
// thread, one at a time, in the order the events arrived.
#include <future>
#include <memory>

#include "core/chord_rule.h"
#include "core/key_event_stream.h"

namespace lintrove {

// Starts a dispatcher thread that applies the rule to each event of the
// stream and returns at once. The future becomes ready when the stream has
// ended and every event before the end has been applied; it holds the
// exception of a callback that threw, which also ends dispatching.
std::future<void> dispatchChords(std::shared_ptr<ChordRule> rule,
                                 std::shared_ptr<KeyEventStream> events);

}  // namespace lintrove
