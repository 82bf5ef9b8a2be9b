#include "core/trigram.h"

#include <algorithm>

namespace lintrove {
namespace {

constexpr std::size_t kTrigrams = std::size_t{1} << 24;

template <typename Visit>
void forEachTrigram(std::string_view folded, Visit visit) {
  if (folded.size() < 3) return;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(folded[i]); };
  Trigram window = trigramOf(0, byte(0), byte(1));
  for (std::size_t i = 2; i < folded.size(); ++i) {
    window = ((window << 8) | byte(i)) & (kTrigrams - 1);
    // A line feed in any of the three places: no match spans it.
    const Trigram feeds = window ^ trigramOf('\n', '\n', '\n');
    if ((feeds & 0xFF0000) == 0 || (feeds & 0xFF00) == 0 || (feeds & 0xFF) == 0) continue;
    visit(window);
  }
}

}  // namespace

std::vector<Trigram> trigramsOf(std::string_view folded) {
  std::vector<Trigram> trigrams;
  forEachTrigram(folded, [&](Trigram t) { trigrams.push_back(t); });
  std::sort(trigrams.begin(), trigrams.end());
  trigrams.erase(std::unique(trigrams.begin(), trigrams.end()), trigrams.end());
  return trigrams;
}

namespace {

// Seven bits of each byte of an ASCII trigram.
constexpr std::size_t kAsciiTrigrams = std::size_t{1} << 21;

bool isAscii(Trigram t) { return (t & 0x808080) == 0; }

std::size_t asciiSlot(Trigram t) { return (t >> 2 & 0x1FC000) | (t >> 1 & 0x3F80) | (t & 0x7F); }

}  // namespace

TrigramCollector::TrigramCollector() : seenAscii_(kAsciiTrigrams / 64), seen_(kTrigrams / 64) {}

void TrigramCollector::add(std::string_view folded) {
  forEachTrigram(folded, [&](Trigram t) {
    const std::size_t slot = isAscii(t) ? asciiSlot(t) : t;
    std::uint64_t& word = isAscii(t) ? seenAscii_[slot >> 6] : seen_[slot >> 6];
    const std::uint64_t bit = std::uint64_t{1} << (slot & 63);
    if (word & bit) return;
    word |= bit;
    found_.push_back(t);
  });
}

std::vector<Trigram> TrigramCollector::take() {
  for (const Trigram t : found_) {
    if (isAscii(t)) {
      seenAscii_[asciiSlot(t) >> 6] = 0;
    } else {
      seen_[t >> 6] = 0;
    }
  }
  std::vector<Trigram> taken;
  taken.swap(found_);
  return taken;
}

}  // namespace lintrove
