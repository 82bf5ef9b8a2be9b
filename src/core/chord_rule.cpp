#include "core/chord_rule.h"

#include <algorithm>
#include <stdexcept>

namespace lintrove {

void ChordRule::addChord(KeyEventKind kind, std::vector<int> keyCodes, ChordCallback callback) {
  if (keyCodes.empty()) throw std::invalid_argument("a chord needs at least one key");
  chords_.push_back(Chord{kind, std::move(keyCodes), std::move(callback)});
}

void ChordRule::apply(const KeyEvent& event) {
  std::vector<bool> completeBefore;
  for (const Chord& chord : chords_) completeBefore.push_back(allHeld(chord.keyCodes));
  if (event.kind == KeyEventKind::Pressed) {
    held_.insert(event.keyCode);
  } else {
    held_.erase(event.keyCode);
  }

  for (std::size_t i = 0; i < chords_.size(); ++i) {
    const Chord& chord = chords_[i];
    if (chord.kind == event.kind && allHeld(chord.keyCodes))
      chord.callback(event, !completeBefore[i]);
  }
}

bool ChordRule::allHeld(const std::vector<int>& keyCodes) const {
  return std::ranges::all_of(keyCodes, [this](int code) { return held_.contains(code); });
}

}  // namespace lintrove
