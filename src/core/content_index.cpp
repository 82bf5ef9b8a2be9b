/*
 * Answers which files a trigram query could match by combining three layers: the base index, a
 * delta of files read since, and noted changes whose scopes are candidates unread. A change enters
 * through noteChange, goes to the keeper through changes, and leaves when takeIn receives a
 * reading with the same sequence number. candidates copies this state under the lock and reads
 * posting lists after releasing it; its shared pointer keeps the base alive if reset swaps in
 * another meanwhile. A base file read again is marked superseded as its delta entry is stored, so
 * one file is not answered by both layers.
 */
#include "core/content_index.h"

#include <algorithm>
#include <unordered_set>

namespace lintrove {
namespace {

// Past this many changes not yet taken in, the index stands aside until the
// keeper has caught up.
constexpr std::size_t kMostChanges = 512;

// "/a/b" gives "/a", "/a" gives "/", and a path without a slash gives an empty view. The result
// points into the caller's string.
std::string_view parentOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  return path.substr(0, slash == 0 ? 1 : slash);
}

// The closing slash keeps "/src" from matching "/src2/x"; the root stays "/" instead of becoming
// "//".
std::string withSlash(std::string_view folder) {
  std::string prefix(folder);
  if (!prefix.ends_with('/')) prefix += '/';
  return prefix;
}

std::string tooMany(std::size_t most) {
  return "more than " + std::to_string(most) + " candidate files";
}

// One set whose trigrams are all present is enough. std::includes needs both sides ascending, so
// the query's sets and the file's trigrams must be sorted.
bool holdsMatch(const TrigramQuery& query, const std::vector<Trigram>& trigrams) {
  return std::any_of(query.anyOf.begin(), query.anyOf.end(), [&](const auto& set) {
    return std::includes(trigrams.begin(), trigrams.end(), set.begin(), set.end());
  });
}

// "/a" holds "/a/b" but not "/a/b/c", which has a further slash after the prefix.
bool isIn(std::string_view path, std::string_view folder) {
  const std::string prefix = withSlash(folder);
  return path.starts_with(prefix) && path.find('/', prefix.size()) == std::string_view::npos;
}

bool isBelow(std::string_view path, std::string_view at) {
  return path == at || path.starts_with(withSlash(at));
}

// Whether a path lies in the scope of any change noted.
class Coverage {
 public:
  // The sets hold views of the changes' paths, so the vector must outlive this object unaltered.
  explicit Coverage(const std::vector<ContentIndex::Change>& changes) {
    for (const ContentIndex::Change& change : changes) {
      (change.scope == ChangeScope::Below ? below_ : in_).insert(change.path);
    }
  }
  bool covers(std::string_view path) const {
    if (below_.empty() && in_.empty()) return false;
    if (in_.contains(parentOf(path))) return true;
    if (below_.contains(path)) return true;
    // For "/a/b/c" this looks up "/a" and then "/a/b", so the cost follows the path's depth and
    // not the number of changes. The search starts at 1 to pass the leading slash, which is why
    // the root is looked up separately below.
    for (std::size_t slash = path.find('/', 1); slash != std::string_view::npos;
         slash = path.find('/', slash + 1)) {
      if (below_.contains(path.substr(0, slash))) return true;
    }
    return below_.contains("/");
  }

 private:
  std::unordered_set<std::string_view> below_;
  std::unordered_set<std::string_view> in_;
};

// The base's ids in a change's scope.
std::vector<FileId> idsInScope(const ContentIndexFile& base, std::string_view path,
                               ChangeScope scope) {
  std::vector<FileId> ids;
  if (scope == ChangeScope::Below) {
    if (const std::optional<FileId> exact = base.find(path)) ids.push_back(*exact);
  }
  const auto [first, last] = base.idsStartingWith(withSlash(path));
  // The id range takes in files at any depth, so for an In change those in deeper folders are
  // filtered out here.
  for (FileId id = first; id < last; ++id) {
    if (scope == ChangeScope::Below || isIn(base.pathOf(id), path)) ids.push_back(id);
  }
  return ids;
}

}  // namespace

void ContentIndex::reset(std::shared_ptr<const ContentIndexFile> base) {
  std::vector<FileId> alwaysRead;
  // Runs before the lock is taken, so searches need not wait for a pass over the whole file table.
  for (FileId id = 0; base && id < base->fileCount(); ++id) {
    if (base->kindOf(id) == IndexedKind::Unindexed) alwaysRead.push_back(id);
  }
  std::lock_guard lock(mutex_);
  // Must come before the move below, which leaves `base` null.
  superseded_.assign(base ? base->fileCount() : 0, false);
  base_ = std::move(base);
  alwaysRead_ = std::move(alwaysRead);
  delta_.clear();
  deltaTrigrams_ = 0;
  damaged_ = false;
}

void ContentIndex::clear() {
  std::lock_guard lock(mutex_);
  base_.reset();
  superseded_.clear();
  alwaysRead_.clear();
  delta_.clear();
  deltaTrigrams_ = 0;
  changes_.clear();
  damaged_ = false;
}

void ContentIndex::noteChange(std::string path, ChangeScope scope, bool content) {
  std::lock_guard lock(mutex_);
  Noted& noted = changes_[std::move(path)];
  // A folder's files and everything below it come to everything below it.
  if (noted.sequence == 0 || scope == ChangeScope::Below) noted.scope = scope;
  // Once a change is noted with new content it stays so until taken in, even if a later note is
  // only about which files exist.
  noted.content = noted.content || content;
  // Numbers start at 1, so 0 above means the entry was just created. A new number also makes a
  // reading begun for the earlier note out of date.
  noted.sequence = ++sequence_;
}

std::variant<ContentCandidates, std::string> ContentIndex::candidates(
    const TrigramQuery& query, const std::vector<std::string>& folders, const ListedFiles& listed,
    std::size_t most) const {
  if (!query.narrows()) return std::string("the query requires no trigram");
  std::shared_ptr<const ContentIndexFile> base;
  std::vector<bool> superseded;
  std::vector<FileId> alwaysRead;
  std::vector<Change> changes;
  ContentCandidates found;
  std::vector<std::pair<std::string, IndexedKind>> deltaHits;
  {
    std::lock_guard lock(mutex_);
    if (!base_) return std::string("the content index is not built");
    // The comparison includes the order: the same folders listed differently do not match.
    if (base_->facts().roots != folders)
      return std::string("the content index covers other folders");
    if (damaged_) return std::string("the content index is damaged");
    if (changes_.size() > kMostChanges) {
      return std::to_string(changes_.size()) + " changes are not yet taken in";
    }
    base = base_;
    superseded = superseded_;
    alwaysRead = alwaysRead_;
    for (const auto& [path, noted] : changes_) {
      changes.push_back({path, noted.scope, noted.content, noted.sequence});
    }
    for (const auto& [path, indexed] : delta_) {
      const bool readable =
          indexed.kind == IndexedKind::Text || indexed.kind == IndexedKind::Binary;
      if (indexed.kind == IndexedKind::Unindexed ||
          (readable && holdsMatch(query, indexed.trigrams))) {
        deltaHits.emplace_back(path, indexed.kind);
      }
    }
  }

  // What changed may be anything now: the files in its scope are all read.
  std::size_t changedAtMost = 0;
  // Overlapping scopes count a file twice, so this is an upper bound for the base's files, taken
  // before any posting list is decoded.
  for (const Change& change : changes) {
    changedAtMost += idsInScope(*base, change.path, change.scope).size();
  }
  if (changedAtMost > most) {
    return std::to_string(changedAtMost) + " files may have changed since they were indexed";
  }

  std::vector<FileId> hits;
  // Copied so that it can be reordered with the shortest list first, which keeps the intersection
  // small. With counts 5000, 40 and 0, the absent trigram comes first, leaves `ids` empty and
  // spares decoding the other two. Each set needs at least one trigram, as its front is read
  // unconditionally.
  for (std::vector<Trigram> set : query.anyOf) {
    std::sort(set.begin(), set.end(),
              [&](Trigram a, Trigram b) { return base->postingCount(a) < base->postingCount(b); });
    std::vector<FileId> ids;
    std::vector<FileId> more;
    if (!base->postings(set.front(), ids)) {
      std::lock_guard lock(mutex_);
      // Later queries are refused from here on, until reset or clear lowers the flag.
      damaged_ = true;
      return std::string("the content index is damaged");
    }
    for (std::size_t i = 1; i < set.size() && !ids.empty(); ++i) {
      more.clear();
      if (!base->postings(set[i], more)) {
        std::lock_guard lock(mutex_);
        damaged_ = true;
        return std::string("the content index is damaged");
      }
      intersectInto(ids, more);
    }
    hits.insert(hits.end(), ids.begin(), ids.end());
  }
  // An id can come from several sets and from this list too. Duplicates must go now, because
  // `named` is not made unique later.
  hits.insert(hits.end(), alwaysRead.begin(), alwaysRead.end());
  std::sort(hits.begin(), hits.end());
  hits.erase(std::unique(hits.begin(), hits.end()), hits.end());

  const Coverage coverage(changes);
  // Covered paths are left out whatever the index says of them; the listing of the changed scopes
  // below brings back those that still exist.
  const auto add = [&](std::string_view path, IndexedKind kind) {
    if (coverage.covers(path)) return;
    if (kind == IndexedKind::Text) {
      found.named.emplace_back(path);
    } else if (kind != IndexedKind::Skipped) {
      found.walked.emplace_back(path);
    }
  };
  for (const FileId id : hits) {
    // A superseded id is either answered by the delta or gone. Testing the limit inside the loop
    // ends a broad query early.
    if (!superseded[id]) add(base->pathOf(id), base->kindOf(id));
    if (found.size() > most) return tooMany(most);
  }
  for (const auto& [path, kind] : deltaHits) add(path, kind);
  for (const Change& change : changes) {
    if (change.scope == ChangeScope::Below) {
      listed.appendBelow(change.path, found.walked);
    } else {
      listed.appendIn(change.path, found.walked);
    }
  }
  // Changes may overlap: Below "/a" and In "/a/b" both list "/a/b/c", which must be counted once
  // against the limit.
  std::sort(found.walked.begin(), found.walked.end());
  found.walked.erase(std::unique(found.walked.begin(), found.walked.end()), found.walked.end());
  if (found.size() > most) return tooMany(most);
  return found;
}

std::shared_ptr<const ContentIndexFile> ContentIndex::base() const {
  std::lock_guard lock(mutex_);
  return base_;
}

std::vector<ContentIndex::Change> ContentIndex::changes() const {
  std::lock_guard lock(mutex_);
  std::vector<Change> changes;
  for (const auto& [path, noted] : changes_) {
    changes.push_back({path, noted.scope, noted.content, noted.sequence});
  }
  return changes;
}

std::vector<std::optional<FileStamp>> ContentIndex::knownStamps(
    const std::vector<std::string>& paths) const {
  std::lock_guard lock(mutex_);
  std::vector<std::optional<FileStamp>> stamps(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::optional<FileStamp>& stamp = stamps[i];
    if (const auto found = delta_.find(paths[i]); found != delta_.end()) {
      stamp = found->second.stamp;
    } else if (base_) {
      // A superseded id without a delta entry was removed, so it gets no stamp.
      const std::optional<FileId> id = base_->find(paths[i]);
      if (id && !superseded_[*id]) stamp = base_->stampOf(*id);
    }
    // A stamp left empty stands for "read again".
    if (stamp && *stamp == FileStamp{}) stamp.reset();
  }
  return stamps;
}

void ContentIndex::takeIn(Reading reading) {
  std::lock_guard lock(mutex_);
  const auto noted = changes_.find(reading.change.path);
  // If the path was noted again during the reading, the numbers differ; the reading is dropped and
  // the change stays to be read again.
  if (noted == changes_.end() || noted->second.sequence != reading.change.sequence) return;
  const std::string& path = reading.change.path;
  const ChangeScope scope = reading.change.scope;
  const auto isListed = [&](std::string_view file) {
    return std::binary_search(reading.listed.begin(), reading.listed.end(), file);
  };
  if (base_) {
    // Files in scope but no longer listed are gone. Listed ones keep their entry unless `changed`
    // replaces it below.
    for (const FileId id : idsInScope(*base_, path, scope)) {
      if (!isListed(base_->pathOf(id))) superseded_[id] = true;
    }
  }
  // Keys sharing the prefix are adjacent, but "/a" also meets "/ab/x", so the scope is tested for
  // each of them.
  for (auto at = delta_.lower_bound(path); at != delta_.end() && at->first.starts_with(path);) {
    const bool inScope =
        scope == ChangeScope::Below ? isBelow(at->first, path) : isIn(at->first, path);
    if (inScope && !isListed(at->first)) {
      deltaTrigrams_ -= at->second.trigrams.size();
      at = delta_.erase(at);
    } else {
      ++at;
    }
  }
  for (auto& [file, indexed] : reading.changed) {
    if (base_) {
      if (const std::optional<FileId> id = base_->find(file)) superseded_[*id] = true;
    }
    IndexedText& slot = delta_[file];
    // The slot is empty for a new file and holds the earlier reading otherwise; taking its size
    // off first keeps the total exact.
    deltaTrigrams_ -= slot.trigrams.size();
    deltaTrigrams_ += indexed.trigrams.size();
    slot = std::move(indexed);
  }
  changes_.erase(noted);
}

ContentIndex::Delta ContentIndex::delta() const {
  std::lock_guard lock(mutex_);
  // Both are copied under one lock, so the superseded ids agree with the files.
  return {delta_, superseded_};
}

ContentIndex::DeltaSize ContentIndex::deltaSize() const {
  std::lock_guard lock(mutex_);
  return {delta_.size(), deltaTrigrams_};
}

bool ContentIndex::damaged() const {
  std::lock_guard lock(mutex_);
  return damaged_;
}

}  // namespace lintrove
