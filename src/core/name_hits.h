#pragma once
// The file-name hits of one query, ranked as they are offered: the best few
// kept in order, every one counted, and, when asked, every one's path
// remembered (as a hash) so that a content hit can tell whether it is one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/best_ranked.h"
#include "core/rank_key.h"
#include "core/use_times.h"

namespace lintrove {

// Paths are told apart by a 64-bit key: two paths of one answer share one
// with a chance far below that of a bit flipped in memory, and a set of keys
// costs a fraction of a set of paths. A path's key is made from its folder's
// (the text before its last "/", trailing "/" left out) and its name's, so
// that a scan makes a folder's key once for all its files and never needs
// their paths.
std::uint64_t folderKeyOf(std::string_view folder);
std::uint64_t pathKeyOf(std::uint64_t folderKey, std::string_view name);
std::uint64_t pathKeyOf(std::string_view path);

struct NameHitsSetup {
  std::string loweredQuery;
  std::size_t keep = 0;  // hits kept in order; SIZE_MAX keeps all
  std::int64_t now = 0;  // seconds since the epoch
  std::shared_ptr<const UseTimes> uses;
  bool rememberPaths = false;  // for holds()
  bool maySeeTwice = false;    // the folders overlap: a path may be offered twice
};

class NameHits {
 public:
  explicit NameHits(NameHitsSetup setup) : setup_(std::move(setup)), best_(setup_.keep) {}

  const std::string& loweredQuery() const { return setup_.loweredQuery; }

  // Offers a file: a hit when its name holds the query. `folderKey` is its
  // folder's key, `pathOf()` gives its path and `modifiedOf()` its
  // modification time (std::optional seconds); each is asked for only when
  // the hit's place depends on it.
  template <typename PathOf, typename ModifiedOf>
  void offer(std::string_view name, std::string_view loweredName, std::size_t depth,
             std::uint64_t folderKey, PathOf pathOf, ModifiedOf modifiedOf) {
    const std::optional<MatchClass> match = nameMatchClass(name, loweredName, setup_.loweredQuery);
    if (!match) return;
    if (setup_.rememberPaths || setup_.maySeeTwice) {
      if (!remember(pathKeyOf(folderKey, name))) return;
    }
    ++count_;
    RankFacts facts{*match, std::nullopt, setup_.now, depth, name};
    if (setup_.uses && setup_.uses->mayHaveUsed(name))
      facts.lastUse = setup_.uses->lastUse(pathOf());
    // Above, the hit as if modified just now: what it costs to learn when it
    // was is spent only on a hit that could then be kept.
    if (!best_.mayKeep(rankKeyOf(facts, setup_.now))) return;
    facts.modified = modifiedOf();
    const RankKey key = rankKeyOf(facts, setup_.now);
    if (best_.mayKeep(key)) best_.offer(key, pathOf());
  }

  // Every hit offered so far counted, the best ranked; offer no more after.
  void finish();

  std::size_t count() const { return count_; }
  // After finish(): the best hits, best first.
  const std::vector<RankedHit>& ranked() const { return ranked_; }
  // After finish(), with rememberPaths: whether `path` is a hit.
  bool holds(std::string_view path) const;

 private:
  // False when the path was offered before.
  bool remember(std::uint64_t pathKey);

  NameHitsSetup setup_;
  BestRanked best_;
  std::size_t count_ = 0;
  std::vector<std::uint64_t> pathKeys_;  // sorted by finish()
  std::unordered_set<std::uint64_t> seen_;
  std::vector<RankedHit> ranked_;
};

}  // namespace lintrove
