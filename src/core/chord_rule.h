#pragma once
// The chord rule: a chord fires on every event of its kind that arrives while
// all of its keys are held, whatever the order they went down in and whatever
// else is held with them.
#include <functional>
#include <unordered_set>
#include <vector>

#include "core/key_event.h"

namespace lintrove {

// Handed the event that fired the chord, and whether the chord became complete
// with it (false when all its keys were held already, as through an
// auto-repeat).
using ChordCallback = std::function<void(const KeyEvent& event, bool anew)>;

// Holds the registered chords and the set of keys held down, built from the
// events alone. Not thread-safe: register every chord before the first event
// is applied; from then on only the dispatcher may use it.
class ChordRule {
 public:
  // Throws std::invalid_argument for a chord without keys, which would fire on
  // every event.
  void addChord(KeyEventKind kind, std::vector<int> keyCodes, ChordCallback callback);

  // Updates the held keys with the event, then runs, in registration order,
  // each callback of a chord of the event's kind whose keys are all held. Each
  // callback returns before the next one starts.
  void apply(const KeyEvent& event);

 private:
  struct Chord {
    KeyEventKind kind;
    std::vector<int> keyCodes;
    ChordCallback callback;
  };

  bool allHeld(const std::vector<int>& keyCodes) const;

  std::vector<Chord> chords_;
  std::unordered_set<int> held_;
};

}  // namespace lintrove
