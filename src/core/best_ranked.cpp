#include "core/best_ranked.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace lintrove {
namespace {

bool before(const RankedHit& hit, const RankedHit& other) {
  return rankedBefore(hit.key, hit.path, other.key, other.path);
}

}  // namespace

void BestRanked::offer(const RankKey& key, std::string_view path, std::string_view snippet) {
  if (hits_.size() < keep_) {
    hits_.push_back({key, std::string(path), snippet});
    if (hits_.size() == keep_ && keep_ != SIZE_MAX)
      std::make_heap(hits_.begin(), hits_.end(), before);
    return;
  }
  if (keep_ == 0) return;
  const RankedHit& worst = hits_.front();
  if (!rankedBefore(key, path, worst.key, worst.path)) return;
  std::pop_heap(hits_.begin(), hits_.end(), before);
  // The string keeps its room: a path replaced by another costs no allocation.
  RankedHit& slot = hits_.back();
  slot.key = key;
  slot.path.assign(path);
  slot.snippet = snippet;
  std::push_heap(hits_.begin(), hits_.end(), before);
}

std::vector<RankedHit> BestRanked::take() {
  std::sort(hits_.begin(), hits_.end(), before);
  return std::exchange(hits_, {});
}

}  // namespace lintrove
