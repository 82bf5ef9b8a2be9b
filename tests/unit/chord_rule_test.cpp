#include "core/chord_rule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace lintrove {
namespace {

// X keycodes of the evdev rules.
constexpr int kCmd = 133, kRcmd = 134, kShift = 50, kRshift = 62, kF = 41, kAlt = 64, kG = 42;

KeyEvent down(int code) { return {KeyEventKind::Pressed, code}; }
KeyEvent up(int code) { return {KeyEventKind::Released, code}; }

// Indexes of the events on which the cmd+shift+f chord fired.
std::vector<size_t> firingsOf(const std::vector<KeyEvent>& events) {
  ChordRule rule;
  size_t current = 0;
  std::vector<size_t> fired;
  rule.addChord(KeyEventKind::Pressed, {kCmd, kShift, kF}, [&](const KeyEvent& event, bool) {
    EXPECT_EQ(event.keyCode, events[current].keyCode);  // handed the completing event
    fired.push_back(current);
  });
  for (; current < events.size(); ++current) rule.apply(events[current]);
  return fired;
}

TEST(ChordRule, FiresOnTheCompletingPressInEveryOrder) {
  std::array keys{kCmd, kF, kShift};
  std::ranges::sort(keys);
  do {
    EXPECT_EQ(firingsOf({down(keys[0]), down(keys[1]), down(keys[2])}), std::vector<size_t>{2})
        << keys[0] << " " << keys[1] << " " << keys[2];
  } while (std::ranges::next_permutation(keys).found);
}

TEST(ChordRule, SequenceTable) {
  struct Case {
    std::string what;
    std::vector<KeyEvent> events;
    std::vector<size_t> fired;
  };
  const std::vector<Case> cases = {
      {"right Super never counts", {down(kRcmd), down(kShift), down(kF)}, {}},
      {"right Shift never counts", {down(kCmd), down(kRshift), down(kF)}, {}},
      {"both right keys", {down(kRcmd), down(kRshift), down(kF)}, {}},
      {"an extra key held", {down(kCmd), down(kShift), down(kAlt), down(kF)}, {3}},
      {"every auto-repeat fires",
       {down(kCmd), down(kShift), down(kF), down(kF), down(kF)},
       {2, 3, 4}},
      {"auto-repeat with release pairs",
       {down(kCmd), down(kShift), down(kF), up(kF), down(kF), up(kF), down(kF)},
       {2, 4, 6}},
      {"a further key while held", {down(kCmd), down(kShift), down(kF), down(kG)}, {2, 3}},
      {"releases never fire",
       {down(kCmd), down(kShift), down(kF), up(kG), up(kF), up(kShift)},
       {2}},
      {"released key must go down again",
       {down(kCmd), down(kShift), down(kF), up(kCmd), down(kF), down(kCmd)},
       {2, 5}},
      {"a key down before observation starts counts from its next press",
       {up(kF), down(kCmd), down(kShift), down(kF)},
       {3}},
      {"a release of something never pressed is harmless", {up(kCmd), up(kF)}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(firingsOf(c.events), c.fired) << c.what;
}

TEST(ChordRule, SaysWhetherTheEventCompletedTheChord) {
  ChordRule rule;
  std::vector<bool> anew;
  rule.addChord(KeyEventKind::Pressed, {kCmd, kShift, kF},
                [&](const KeyEvent&, bool completed) { anew.push_back(completed); });
  for (const KeyEvent& event : {down(kCmd), down(kShift), down(kF), down(kF), down(kAlt), up(kF),
                                down(kF), up(kShift), down(kShift)}) {
    rule.apply(event);
  }
  // The press, an auto-repeat, a further key, the key again, the other key again.
  EXPECT_EQ(anew, (std::vector<bool>{true, false, false, true, true}));
}

TEST(ChordRule, RunsMatchingChordsInRegistrationOrder) {
  ChordRule rule;
  std::vector<std::string> calls;
  rule.addChord(KeyEventKind::Pressed, {kCmd, kShift, kF},
                [&](const KeyEvent&, bool) { calls.push_back("slot0"); });
  rule.addChord(KeyEventKind::Released, {kCmd},
                [&](const KeyEvent&, bool) { calls.push_back("up"); });
  rule.addChord(KeyEventKind::Pressed, {kCmd, kShift},
                [&](const KeyEvent&, bool) { calls.push_back("slot2"); });

  rule.apply(down(kCmd));
  rule.apply(down(kShift));
  EXPECT_EQ(calls, (std::vector<std::string>{"slot2"}));
  rule.apply(down(kF));
  EXPECT_EQ(calls, (std::vector<std::string>{"slot2", "slot0", "slot2"}));
  calls.clear();
  rule.apply(up(kShift));  // only the released-kind chord looks at releases
  EXPECT_EQ(calls, (std::vector<std::string>{"up"}));
}

TEST(ChordRule, RefusesAChordWithoutKeys) {
  ChordRule rule;
  EXPECT_THROW(rule.addChord(KeyEventKind::Pressed, {}, [](const KeyEvent&, bool) {}),
               std::invalid_argument);
}

}  // namespace
}  // namespace lintrove
