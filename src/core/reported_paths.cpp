#include "core/reported_paths.h"

#include <utility>

#include "platform/prepared_pages.h"

namespace lintrove {

// At most three quarters full: with the stored bits a probe seldom reads a
// record it does not want, and a smaller table means fewer pages to touch.
bool ReportedPaths::tooFull(std::size_t records, std::size_t slots) {
  return records * 4 > slots * 3;
}

ReportedPaths::ReportedPaths(SearchResults& results, std::size_t expectedPaths)
    : results_(results) {
  std::size_t slots = 16;
  while (tooFull(expectedPaths, slots)) slots *= 2;
  rehash(slots);
}

std::size_t ReportedPaths::slotOf(std::string_view path, std::uint64_t hash) const {
  const std::uint32_t bits = storedBits(hash);
  for (std::size_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
    const Slot& entry = slots_[slot];
    if (entry.record == kEmpty) return slot;
    if (entry.hashBits == bits && results_[entry.record - 1].Path == path) return slot;
  }
}

void ReportedPaths::rehash(std::size_t slotCount) {
  std::vector<Slot> empty;
  empty.reserve(slotCount);
  preparePagesForWriting(empty.data(), empty.data() + slotCount);
  empty.resize(slotCount);
  slots_ = std::move(empty);
  mask_ = slotCount - 1;
  for (std::size_t i = 0; i < results_.size(); ++i) {
    const std::uint64_t hash = hashOf(results_[i].Path);
    fill(slotOf(results_[i].Path, hash), hash, i);
  }
}

}  // namespace lintrove
