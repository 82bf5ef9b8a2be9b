#pragma once
// The paths already in a list of search records, to keep any path from being
// listed twice.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "core/search_results.h"

namespace lintrove {

// Open addressing over the list's own records: a slot holds a record's index
// and some bits of its path's hash, so the table for a hundred thousand paths
// is about a megabyte, and a lookup reads a record only when those bits match.
class ReportedPaths {
 public:
  // `results` must outlive this set and gain records only through addNew().
  ReportedPaths(SearchResults& results, std::size_t expectedPaths);

  // The hash that addNew() takes for `path`. The table is larger than the
  // caches, so its slot is asked for now: a caller that adds a few paths later
  // than it hashes them finds their slots at hand instead of waiting for each.
  std::uint64_t hashAhead(std::string_view path) const {
    const std::uint64_t hash = hashOf(path);
    __builtin_prefetch(&slots_[hash & mask_]);
    return hash;
  }

  // Appends the record that `makeRecord` builds for `path`, unless a record
  // with that path is listed already.
  template <typename MakeRecord>
  void addNew(std::string_view path, std::uint64_t hash, MakeRecord makeRecord) {
    std::size_t slot = slotOf(path, hash);
    if (slots_[slot].record != kEmpty) return;
    if (tooFull(results_.size() + 1, slots_.size())) {
      rehash(slots_.size() * 2);
      slot = slotOf(path, hash);
    }
    results_.addViews(makeRecord());
    fill(slot, hash, results_.size() - 1);
  }

 private:
  static constexpr std::uint32_t kEmpty = 0;  // records are numbered from 1

  struct Slot {
    std::uint32_t hashBits = 0;
    std::uint32_t record = kEmpty;
  };

  static std::uint64_t hashOf(std::string_view path) { return std::hash<std::string_view>{}(path); }
  // The slot index comes from the low bits of the hash, the stored bits from the high ones.
  static std::uint32_t storedBits(std::uint64_t hash) {
    return static_cast<std::uint32_t>(hash >> 32);
  }
  static bool tooFull(std::size_t records, std::size_t slots);
  // The slot holding `path`, or the empty slot where it belongs.
  std::size_t slotOf(std::string_view path, std::uint64_t hash) const;
  void fill(std::size_t slot, std::uint64_t hash, std::size_t record) {
    slots_[slot] = {storedBits(hash), static_cast<std::uint32_t>(record + 1)};
  }
  void rehash(std::size_t slotCount);

  SearchResults& results_;
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
};

}  // namespace lintrove
