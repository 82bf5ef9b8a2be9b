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
#include <utility>
#include <vector>

#include "core/best_ranked.h"
#include "core/query.h"
#include "core/query_match.h"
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
  Query query;                        // what a hit's name and path must hold
  ContentTypes types;                 // the system's types, for type:
  FilterClock clock;                  // now, for modified: and the ranking
  std::vector<std::string> excluded;  // folders whose files are never hits
  std::size_t keep = 0;               // hits kept in order; SIZE_MAX keeps all
  std::shared_ptr<const UseTimes> uses;
  bool rememberPaths = false;  // for holds()
  bool maySeeTwice = false;    // the folders overlap: a path may be offered twice
};

class NameHits {
 public:
  explicit NameHits(NameHitsSetup setup)
      : setup_(std::move(setup)),
        match_(setup_.query, setup_.types, setup_.clock),
        best_(setup_.keep),
        scanWord_(longestNameWord(setup_.query)) {}
  NameHits(const NameHits&) = delete;
  NameHits& operator=(const NameHits&) = delete;

  // What a scan of names looks for: the longest word every hit's name holds,
  // or "" when a name need hold none (every name is a candidate then).
  const std::string& scanWord() const { return scanWord_; }
  // Whether files, and whether folders, can be hits at all.
  bool wantsFiles() const { return setup_.query.matchesNames() && match_.wantsFiles(); }
  bool wantsFolders() const { return setup_.query.matchesNames() && match_.wantsFolders(); }

  // Offers a file (or, with `isFolder`, a folder): a hit when it meets the
  // query. `foldedName` is its name folded (core/text_fold.h), `folderKey`
  // its folder's key; `pathOf()` gives its path, `folderPathOf()` its
  // folder's and `modifiedOf()` its modification time (std::optional
  // seconds); each is asked for only when the hit's fate depends on it.
  template <typename PathOf, typename FolderPathOf, typename ModifiedOf>
  void offer(std::string_view name, std::string_view foldedName, std::size_t depth,
             std::uint64_t folderKey, PathOf pathOf, FolderPathOf folderPathOf,
             ModifiedOf modifiedOf, bool isFolder = false) {
    if (!match_.nameHoldsWords(foldedName)) return;
    std::string_view foldedFolder;
    if (match_.needsFolder()) foldedFolder = foldedFolderOf(folderKey, folderPathOf());
    if (!match_.passesPathFilters(name, foldedName, foldedFolder, isFolder)) return;
    if (!setup_.excluded.empty() && isExcluded(pathOf())) return;
    std::optional<std::int64_t> modified;
    bool modifiedKnown = false;
    if (match_.needsFacts()) {
      // The time the caller knows serves unless the size is asked too.
      if (!match_.needsSize()) modified = modifiedOf();
      std::optional<FileFacts> facts;
      if (modified) {
        facts = FileFacts{*modified, 0};
      } else {
        facts = factsOf(std::string(pathOf()));
      }
      if (!facts || !match_.passesFacts(*facts)) return;
      modified = facts->modified;
      modifiedKnown = true;
    }
    if (setup_.rememberPaths || setup_.maySeeTwice) {
      if (!remember(pathKeyOf(folderKey, name))) return;
    }
    ++count_;
    RankFacts facts{matchClassOf(name, foldedName), std::nullopt, setup_.clock.now, depth, name};
    if (setup_.uses && setup_.uses->mayHaveUsed(name))
      facts.lastUse = setup_.uses->lastUse(pathOf());
    // Above, the hit as if modified just now: what it costs to learn when it
    // was is spent only on a hit that could then be kept.
    if (!best_.mayKeep(rankKeyOf(facts, setup_.clock.now))) return;
    facts.modified = modifiedKnown ? modified : modifiedOf();
    const RankKey key = rankKeyOf(facts, setup_.clock.now);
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
  static std::string longestNameWord(const Query& query);
  // False when the path was offered before.
  bool remember(std::uint64_t pathKey);
  bool isExcluded(std::string_view path) const;
  // The best class any word has in the name; a query of no such words ranks
  // every name alike.
  MatchClass matchClassOf(std::string_view name, std::string_view foldedName) const;
  std::string_view foldedFolderOf(std::uint64_t folderKey, std::string_view folderPath);

  NameHitsSetup setup_;
  QueryMatch match_;
  BestRanked best_;
  std::string scanWord_;
  std::uint64_t foldedFolderKey_ = 0;
  std::string foldedFolder_;
  std::size_t count_ = 0;
  std::vector<std::uint64_t> pathKeys_;  // sorted by finish()
  std::unordered_set<std::uint64_t> seen_;
  std::vector<RankedHit> ranked_;
};

}  // namespace lintrove
