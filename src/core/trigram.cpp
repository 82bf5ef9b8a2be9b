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

TrigramCollector::TrigramCollector() : seen_(kTrigrams / 64) {}

void TrigramCollector::add(std::string_view folded) {
  forEachTrigram(folded, [&](Trigram t) {
    std::uint64_t& word = seen_[t >> 6];
    const std::uint64_t bit = std::uint64_t{1} << (t & 63);
    if (word & bit) return;
    word |= bit;
    found_.push_back(t);
  });
}

std::vector<Trigram> TrigramCollector::take() {
  for (const Trigram t : found_) seen_[t >> 6] = 0;
  std::sort(found_.begin(), found_.end());
  std::vector<Trigram> taken;
  taken.swap(found_);
  return taken;
}

}  // namespace lintrove
