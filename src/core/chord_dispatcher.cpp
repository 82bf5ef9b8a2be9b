#include "core/chord_dispatcher.h"

namespace lintrove {

std::future<void> dispatchChords(std::shared_ptr<ChordRule> rule,
                                 std::shared_ptr<KeyEventStream> events) {
  return std::async(std::launch::async, [rule = std::move(rule), events = std::move(events)] {
    while (std::optional<KeyEvent> event = events->next()) rule->apply(*event);
  });
}

}  // namespace lintrove
