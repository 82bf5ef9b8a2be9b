#pragma once
// The best few of many hits in ranked order, without sorting them all: a heap
// of the best so far whose worst is replaced by any better hit. A hit that
// cannot enter costs one comparison, and only hits that enter are copied.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/rank_key.h"

namespace lintrove {

struct RankedHit {
  RankKey key;
  std::string path;
  std::string_view snippet;  // empty for a name hit; a view the caller keeps alive
};

class BestRanked {
 public:
  // Keeps at most `keep` hits; SIZE_MAX keeps every one.
  explicit BestRanked(std::size_t keep) : keep_(keep) {}

  // False when no hit with this key, whatever its path, would be kept: a
  // caller can then skip what the rest of the key would cost to learn.
  bool mayKeep(const RankKey& key) const {
    return hits_.size() < keep_ || (keep_ > 0 && !(hits_.front().key < key));
  }
  void offer(const RankKey& key, std::string_view path, std::string_view snippet = {});

  std::size_t size() const { return hits_.size(); }
  std::size_t room() const { return keep_ - hits_.size(); }
  // The hits kept, best first; the selection is empty afterwards.
  std::vector<RankedHit> take();

 private:
  std::size_t keep_;
  // Once full, a heap with the worst hit kept at the front.
  std::vector<RankedHit> hits_;
};

}  // namespace lintrove
