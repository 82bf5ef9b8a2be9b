/*
 * Keeps a trigram index of the followed folders' files current on a thread of its own, and answers
 * queries from it on the callers' threads. The notices and follow record what happened and wake
 * that thread, which loads or builds a base index, reads changed files into a delta in memory, and
 * merges the two once the delta has grown. Queries and the thread both draw changes from the name
 * table through one cursor_, guarded by mutex_. That lock is taken inside readCurrent's callbacks,
 * so readCurrent must not be called with it held. buildStop_ ends work for folders no longer
 * followed; the thread's own stop ends the loop.
 */
#include "core/content_keeper.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "core/log_format.h"
#include "core/log_lines.h"
#include "core/path_rules.h"
#include "core/user_folder.h"

namespace lintrove {
namespace {

using std::chrono::milliseconds;

// Also the stem of half-written indexes: removeLeftovers deletes names that begin with this and a
// dot, so no file meant to last may be named that way.
constexpr std::string_view kIndexName = "content-index";
// The files read again since the index on disk was written, past which they
// are merged into a new index: the delta is memory, and the files a restart
// reads again.
constexpr std::size_t kMergeFiles = 2048;
// Either limit alone starts a merge: a few files with very many trigrams do so as surely as many
// small ones. This one is 8388608 trigrams.
constexpr std::size_t kMergeTrigrams = std::size_t{8} << 20;
// Files looked up in the name table at a time while changes are taken in,
// and past which one change is taken in folder by folder: what was read of
// them is held until it is taken in.
constexpr std::size_t kFilesPerLook = 2000;
// How long the keeper waits for the name index to take in its notices.
constexpr milliseconds kKeeperPatience{1000};
// Changes are gathered until none came for this long, so a file being
// written is read once it rests rather than at every write...
constexpr milliseconds kQuietSpell{300};
// ...but never held back longer than this.
constexpr milliseconds kLongestHold{3000};
// Past this share of its files a query reads with the whole pass instead.
constexpr std::size_t kMostShareDivisor = 4;
// A floor for small tables: with 4000 files the quarter is 1000, so 2000 counts instead. From 8000
// files up the quarter is at least as large.
constexpr std::size_t kMostAtLeast = 2000;

// The name table as the content index asks about it.
class TableListing : public ListedFiles {
 public:
  explicit TableListing(const NameTable& table) : table_(table) {}

  // The path may name a folder or a single file. A folder gives the files at every depth; a listed
  // file gives itself; anything else adds nothing, which is how a deleted path shows.
  void appendBelow(std::string_view path, std::vector<std::string>& out) const override {
    const FolderId folder = table_.folderAt(path);
    if (folder != kNoFolder) {
      table_.appendFilePaths(folder, true, out);
      return;
    }
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return;
    // For /a.txt the slash is at 0 and the parent must be "/", not an empty path, so one character
    // is kept. For /src/a.c it is at 4, giving /src and a.c.
    const FolderId parent = table_.folderAt(path.substr(0, slash == 0 ? 1 : slash));
    if (parent != kNoFolder && table_.hasFile(parent, path.substr(slash + 1))) {
      out.emplace_back(path);
    }
  }
  void appendIn(std::string_view folder, std::vector<std::string>& out) const override {
    const FolderId at = table_.folderAt(folder);
    if (at != kNoFolder) table_.appendFilePaths(at, false, out);
  }

 private:
  // Borrowed, not owned: a listing is made inside a readCurrent callback and must not outlive it.
  const NameTable& table_;
};

std::int64_t msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start).count();
}

std::string mebibytes(std::uint64_t bytes) {
  // Adding half a mebibyte before the shift rounds to the nearest: 1572864 bytes (1.5 MiB) give 2
  // MiB, 400000 bytes give 0 MiB.
  return std::to_string((bytes + (1 << 19)) >> 20) + " MiB";
}

// Folders of links and half-written indexes a run that ended abruptly left.
void removeLeftovers(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  // The names are gathered before anything is removed, so the folder does not change while it is
  // being read.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  for (const std::string& name : names) {
    // The finished index has no dot after its name, so it matches neither prefix and stays, as do
    // the entries "." and "..".
    const std::string path = folder + "/" + name;
    if (name.starts_with("walk.")) {
      if (DIR* links = ::opendir(path.c_str())) {
        std::vector<std::string> inside;
        while (const dirent* entry = ::readdir(links)) inside.emplace_back(entry->d_name);
        ::closedir(links);
        // unlink removes a link itself, never the file it points to. It fails on "." and "..",
        // which does no harm.
        for (const std::string& link : inside) ::unlink((path + "/" + link).c_str());
      }
      ::rmdir(path.c_str());
    } else if (name.starts_with(std::string(kIndexName) + ".")) {
      ::unlink(path.c_str());
    }
  }
}

// Runs `work` on a thread of its own made to wait for idle processors, and
// waits for it. Such a thread must take no lock that a search may wait on:
// it could be held for as long as the processors stay busy. So the keeper's
// own thread, at the app's priority, does whatever locks, and hands only
// reading, folding and writing to these.
template <typename Work>
auto inBackground(const std::function<void()>& lowerPriority, Work work) {
  // Filled on the other thread and read only after join, so it needs no lock, and whatever `work`
  // captures by reference stays alive throughout. `work` must not throw: an exception leaving a
  // thread ends the program.
  std::optional<decltype(work())> result;
  try {
    std::jthread([&] {
      lowerPriority();
      result.emplace(work());
    }).join();
  } catch (const std::system_error&) {
    // No thread to spare: at the keeper's own priority rather than never.
    result.emplace(work());
  }
  return std::move(*result);
}

}  // namespace

// run uses the other members from its first step, so thread_ must be declared after all that it
// touches.
ContentKeeper::ContentKeeper(NameIndex& names, ContentKeeperOptions options)
    : names_(names),
      options_(std::move(options)),
      thread_([this](std::stop_token stop) { run(stop); }) {
  names_.setListener(this);
}

ContentKeeper::~ContentKeeper() {
  names_.setListener(nullptr);
  // This stop must come before buildStop_'s. In the other order run could put a fresh buildStop_
  // in place between the two and start a build that no one stops, and join would wait for its end.
  thread_.request_stop();
  {
    std::lock_guard lock(mutex_);
    buildStop_.request_stop();
  }
  wake_.notify_all();
  thread_.join();
}

void ContentKeeper::follow(SearchScope scope) {
  {
    std::lock_guard lock(mutex_);
    // Compared with the newest wish, not just with what is followed now. If A is followed and B
    // still waits, asking for A must replace B; a comparison with followed_ alone would return
    // here and leave B to be taken up.
    if ((toFollow_ ? *toFollow_ : followed_) == scope) return;
    toFollow_ = std::move(scope);
    // Ends a build, reading or merge for the old folders early; run makes a new source when it
    // takes up the new scope.
    buildStop_.request_stop();
  }
  wake_.notify_all();
}

void ContentKeeper::contentChanged(const std::string& path) {
  // The last argument says the content itself changed, so takeInChanges reads the files even where
  // their stamps match. It is noted before changed_ is set, so a keeper that sees the flag finds
  // the change too.
  index_.noteChange(path, ChangeScope::Below, true);
  {
    std::lock_guard lock(mutex_);
    changed_ = true;
  }
  wake_.notify_all();
}

void ContentKeeper::everythingChanged() {
  noteEverything();
  wake_.notify_all();
}

void ContentKeeper::namesCurrent() {
  {
    std::lock_guard lock(mutex_);
    // A count rather than a flag: run compares it with the last one it saw, so a notice that comes
    // during a build is still seen afterwards.
    ++namesCurrentTimes_;
  }
  wake_.notify_all();
}

// Passes false for content, so the files are only checked by stamp and those that still match are
// not read again. It takes mutex_ itself, so call it without the lock.
void ContentKeeper::noteEverything() {
  std::lock_guard lock(mutex_);
  for (const std::string& root : followed_.folders) {
    index_.noteChange(root, ChangeScope::Below, false);
  }
  changed_ = true;
}

void ContentKeeper::takeTableChanges(const NameTable& table) {
  std::vector<NameTable::Change> changes;
  std::lock_guard lock(mutex_);
  // When the table cannot tell what changed since cursor_, every root is noted as changed, and the
  // stamps then decide which files are read.
  if (!table.changesSince(cursor_, changes)) {
    for (const std::string& root : followed_.folders) {
      index_.noteChange(root, ChangeScope::Below, false);
    }
    changed_ = true;
    return;
  }
  for (NameTable::Change& change : changes) {
    index_.noteChange(std::move(change.path), change.below ? ChangeScope::Below : ChangeScope::In,
                      false);
    changed_ = true;
  }
}

std::variant<ContentCandidates, std::string> ContentKeeper::candidates(
    const TrigramQuery& query, const SearchScope& scope, std::size_t most,
    milliseconds patience) {
  if (const std::size_t unwatched = names_.stats().unwatchedFolders; unwatched > 0) {
    return std::to_string(unwatched) + " folders are not watched";
  }
  // This answer stands if readCurrent never runs the callback within `patience`.
  std::variant<ContentCandidates, std::string> found =
      std::string("the name index is not current for these folders");
  names_.readCurrent(scope, patience, [&](const NameTable& table) {
    {
      std::lock_guard lock(mutex_);
      // A scope still waiting in toFollow_ also refuses the query, since the index is about to be
      // cleared for it.
      if (!built_ || followed_ != scope || toFollow_) {
        found = std::string("the content index is not built for these folders");
        return;
      }
    }
    // Taken in before the index is asked, so a query does not rest on what the index held before
    // the table's latest changes.
    takeTableChanges(table);
    const std::size_t share = table.fileCount() / kMostShareDivisor;
    // The caller's `most` can only lower the limit: with 40000 files the share is 10000, so 50000
    // becomes 10000 and 5000 stays 5000.
    found = index_.candidates(query, scope.folders, TableListing(table),
                              std::min(most, std::max(share, kMostAtLeast)));
  });
  return found;
}

std::string ContentKeeper::indexPath() const {
  return options_.folder + "/" + std::string(kIndexName);
}

void ContentKeeper::run(std::stop_token stop) {
  // Asks for one attempt without waiting for a notice. It is cleared before the attempt, so after
  // a failed build the next one waits until the names are said to be current again.
  bool tryBuild = false;
  // False once the private folder could not be made; nothing more is tried until other folders are
  // followed.
  bool usable = true;
  // The index on disk is tried once for each scope taken up; after that only a build can give a
  // base.
  bool diskChecked = false;
  bool ready = false;
  std::uint64_t namesCurrentSeen = 0;
  while (!stop.stop_requested()) {
    SearchScope scope;
    std::stop_token changeStop;
    bool built;
    {
      std::unique_lock lock(mutex_);
      // Once built, a notice that the names are current wakes the keeper even without a change: an
      // earlier takeInChanges may have given up because they were not.
      wake_.wait(lock, stop, [&] {
        const bool namesNewlyCurrent = namesCurrentTimes_ != namesCurrentSeen;
        return toFollow_ || (!built_ && usable && (tryBuild || namesNewlyCurrent)) ||
               (built_ && (changed_ || namesNewlyCurrent));
      });
      if (stop.stop_requested()) return;
      const auto heldSince = std::chrono::steady_clock::now();
      // After a lone change the wait runs its 300 ms and the loop ends. With a change every 200 ms
      // each wait ends early with changed_ set again, until 3000 ms have passed since the keeper
      // woke.
      while (built_ && changed_ && !toFollow_ &&
             std::chrono::steady_clock::now() - heldSince < kLongestHold) {
        changed_ = false;
        wake_.wait_for(lock, stop, kQuietSpell, [&] { return changed_ || toFollow_; });
        if (stop.stop_requested()) return;
      }
      if (toFollow_) {
        followed_ = std::move(*toFollow_);
        toFollow_.reset();
        built_ = false;
        cursor_ = {};
        // A stop once requested cannot be taken back, so the new scope needs a source of its own.
        buildStop_ = std::stop_source();
        index_.clear();
        tryBuild = true;
        usable = true;
        diskChecked = false;
        ready = false;
      }
      // What the name index says from here on wakes the keeper again.
      namesCurrentSeen = namesCurrentTimes_;
      // Cleared before the work, not after it: a change noted while files are read sets it again
      // and brings the keeper back.
      changed_ = false;
      // Copied out so that the long work below runs without mutex_, leaving queries and notices
      // free to take it.
      scope = followed_;
      changeStop = buildStop_.get_token();
      built = built_;
    }
    if (scope.folders.empty()) continue;
    if (!built) {
      if (const std::optional<std::string> why = makePrivateFolder(options_.folder)) {
        options_.log(logLine(kContentIndexOff, {quote(options_.folder), *why}));
        usable = false;
        continue;
      }
      tryBuild = false;
      const bool loaded = !diskChecked && load(scope);
      diskChecked = true;
      if (!loaded && !build(scope, changeStop)) continue;
    }
    if (!takeInChanges(scope, changeStop)) continue;
    if (!ready && index_.changes().empty()) {
      ready = true;
      options_.log(logLine(kContentIndexReady, {std::to_string(index_.base()->fileCount())}));
    }
    const ContentIndex::DeltaSize delta = index_.deltaSize();
    if (delta.files > kMergeFiles || delta.trigrams > kMergeTrigrams) merge(scope, changeStop);
  }
}

bool ContentKeeper::load(const SearchScope& scope) {
  removeLeftovers(options_.folder);
  std::string why;
  // Opening reads the whole file to check it.
  const std::shared_ptr<const ContentIndexFile> base = inBackground(options_.runInBackground, [&] {
    return std::shared_ptr<const ContentIndexFile>(ContentIndexFile::open(indexPath(), why));
  });
  // An index of the same folders taken with other switches or exclusions is
  // still a base: every file is checked against the listing below.
  if (base && base->facts().roots == scope.folders) {
    // The base goes in before built_ is set, so a query that finds built_ true has an index to
    // ask.
    index_.reset(base);
    {
      std::lock_guard lock(mutex_);
      built_ = true;
    }
    // Anything may have changed while no one watched: every file is checked.
    noteEverything();
    options_.log(logLine(kContentIndexLoaded,
                         {std::to_string(base->fileCount()), mebibytes(base->byteSize())}));
    return true;
  }
  // open succeeded here and left no reason, so one is given for the log.
  if (base) why = "it covers other folders";
  options_.log(logLine(kContentIndexNotLoaded, {why}));
  return false;
}

bool ContentKeeper::build(const SearchScope& scope, std::stop_token stop) {
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::string> paths;
  NameTable::ChangeCursor cursor;
  const bool listed = names_.readCurrent(scope, kKeeperPatience, [&](const NameTable& table) {
    // Taken in the same read as the list of paths: whatever changes after that list is found from
    // this cursor on, however long the build lasts.
    cursor = table.changeCursor();
    std::string all;
    table.appendAll(all);
    // Each path must end in a NUL, the last one too. With /a and /b, six bytes in all, `at` goes
    // 0, 3, 6 and the loop ends.
    for (std::size_t at = 0; at < all.size();) {
      const std::size_t end = all.find('\0', at);
      paths.emplace_back(all, at, end - at);
      at = end + 1;
    }
  });
  if (!listed) return false;
  // Sorted because a file's id is its place in byte order of the paths, and because unique drops
  // only neighbouring duplicates.
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  options_.log(logLine(kContentIndexBuilding, {std::to_string(paths.size())}));
  const ContentBuild build{scope.folders, std::move(paths), indexPath(), options_.limits};
  std::string why;
  std::shared_ptr<const ContentIndexFile> base;
  const ContentBuildResult result = inBackground(options_.runInBackground, [&] {
    ContentBuildResult built = buildContentIndex(build, stop);
    // The new file is opened from disk like any other, so it passes the same checks before it is
    // used.
    if (!built.stopped && !built.failure) base = ContentIndexFile::open(indexPath(), why);
    return built;
  });
  if (result.stopped) return false;
  logTooLarge(result.tooLarge);
  if (result.pastBudget > 0) {
    options_.log(logLine(kContentIndexBound, {std::to_string(options_.limits.textBudget >> 20),
                                              std::to_string(result.pastBudget)}));
  }
  if (!base) {
    options_.log(logLine(kContentIndexNotBuilt, {result.failure ? *result.failure : why}));
    return false;
  }
  index_.reset(base);
  options_.returnFreedMemory();
  {
    std::lock_guard lock(mutex_);
    // Set together with built_, so the first query to see the new index also takes changes from
    // the build's own listing on.
    cursor_ = cursor;
    built_ = true;
    changed_ = true;
  }
  options_.log(logLine(kContentIndexBuilt,
                       {std::to_string(base->fileCount()), std::to_string(result.unindexedFiles),
                        mebibytes(result.textBytes), std::to_string(msSince(started)),
                        mebibytes(base->byteSize())}));
  return true;
}

// Works in batches: list the files under the table, read them in the background, then take them
// in. False means the names were not current or a stop came; batches already taken in stay so.
bool ContentKeeper::takeInChanges(const SearchScope& scope, std::stop_token stop) {
  if (!names_.readCurrent(scope, kKeeperPatience,
                          [&](const NameTable& table) { takeTableChanges(table); })) {
    return false;
  }
  // A copy, so changes noted while these are worked through wait for the next round.
  const std::vector<ContentIndex::Change> changes = index_.changes();
  std::size_t read = 0;
  std::size_t tooLarge = 0;
  for (std::size_t next = 0; next < changes.size();) {
    std::vector<ContentIndex::Reading> readings;
    std::size_t looked = 0;
    const bool current = names_.readCurrent(scope, kKeeperPatience, [&](const NameTable& table) {
      const TableListing listing(table);
      // Checked before each change, and a change is listed whole, so a batch may pass the limit:
      // changes of 1500, 400 and 900 files all go into one batch of 2800.
      while (next < changes.size() && looked < kFilesPerLook) {
        ContentIndex::Reading reading{changes[next++], {}, {}};
        if (reading.change.scope == ChangeScope::Below) {
          listing.appendBelow(reading.change.path, reading.listed);
        } else {
          listing.appendIn(reading.change.path, reading.listed);
        }
        looked += reading.listed.size();
        readings.push_back(std::move(reading));
      }
    });
    if (!current) return false;
    // These point into `readings`, which must not grow from here on.
    std::vector<ContentIndex::Reading*> toRead;
    for (ContentIndex::Reading& reading : readings) {
      std::sort(reading.listed.begin(), reading.listed.end());
      reading.listed.erase(std::unique(reading.listed.begin(), reading.listed.end()),
                           reading.listed.end());
      if (reading.listed.size() > kFilesPerLook) {
        // Taken in folder by folder: each of them is noted as changed, which
        // keeps its files candidates, and the change itself only drops what
        // is no longer listed.
        std::vector<std::string> parents;
        for (const std::string& file : reading.listed) parents.push_back(directoryOf(file));
        std::sort(parents.begin(), parents.end());
        parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
        for (std::string& parent : parents) {
          index_.noteChange(std::move(parent), ChangeScope::In, reading.change.content);
        }
        index_.takeIn(std::move(reading));
        std::lock_guard lock(mutex_);
        changed_ = true;
        continue;
      }
      toRead.push_back(&reading);
    }
    std::vector<std::vector<std::optional<FileStamp>>> known;
    for (const ContentIndex::Reading* reading : toRead) {
      // Asked here rather than in the background work, which must take no lock a search may wait
      // on. known[r][i] belongs to the file toRead[r]->listed[i].
      known.push_back(index_.knownStamps(reading->listed));
    }
    const bool finished = inBackground(options_.runInBackground, [&] {
      TrigramCollector collector;
      for (std::size_t r = 0; r < toRead.size(); ++r) {
        ContentIndex::Reading& reading = *toRead[r];
        for (std::size_t i = 0; i < reading.listed.size(); ++i) {
          if (stop.stop_requested()) return false;
          const std::string& file = reading.listed[i];
          // A file the index has no stamp for is always read. One skipped here stays in `listed`
          // but not in `changed`.
          if (!reading.change.content && known[r][i] && currentStamp(file) == known[r][i]) {
            continue;
          }
          reading.changed.emplace_back(file,
                                       indexFile(file, options_.limits.largestFile, collector));
          tooLarge += reading.changed.back().second.tooLarge;
          ++read;
        }
      }
      return true;
    });
    // The half-read batch is dropped whole, so no change is taken in with only some of its files
    // read.
    if (!finished) return false;
    for (ContentIndex::Reading* reading : toRead) index_.takeIn(std::move(*reading));
  }
  if (read > 0) {
    options_.log(
        logLine(kContentIndexTookIn, {std::to_string(changes.size()), std::to_string(read)}));
  }
  logTooLarge(tooLarge);
  return true;
}

void ContentKeeper::logTooLarge(std::size_t files) const {
  if (files == 0) return;
  options_.log(logLine(kContentIndexTooLarge,
                       {std::to_string(files), std::to_string(options_.limits.largestFile >> 20)}));
}

void ContentKeeper::merge(const SearchScope& scope, std::stop_token stop) {
  const auto started = std::chrono::steady_clock::now();
  const std::shared_ptr<const ContentIndexFile> base = index_.base();
  // Must outlive the sources below, which point into its trigram lists.
  const ContentIndex::Delta delta = index_.delta();
  std::optional<std::string> failure;
  std::string why;
  const std::shared_ptr<const ContentIndexFile> merged =
      inBackground(options_.runInBackground, [&]() -> std::shared_ptr<const ContentIndexFile> {
        FileTable files;
        std::vector<std::optional<FileId>> newIds(base->fileCount());
        std::vector<std::pair<FileId, const std::vector<Trigram>*>> deltaIds;
        auto fromDelta = delta.files.begin();
        FileId id = 0;
        const auto addDelta = [&] {
          files.add(fromDelta->first, fromDelta->second.kind, fromDelta->second.stamp);
          deltaIds.emplace_back(id++, &fromDelta->second.trigrams);
          ++fromDelta;
        };
        // Two sorted lists are merged, the delta winning on equal paths. With a, b, d in the base
        // and b, c in the delta, a gets 0; b is passed over; before d come the delta's b and c as
        // 1 and 2; d gets 3.
        for (FileId old = 0; old < base->fileCount(); ++old) {
          const std::string_view path = base->pathOf(old);
          while (fromDelta != delta.files.end() && fromDelta->first < path) addDelta();
          // Superseded files without a delta entry simply vanish: their newIds stay empty, which
          // drops them from the old posting lists.
          if (delta.superseded[old] ||
              (fromDelta != delta.files.end() && fromDelta->first == path)) {
            continue;
          }
          files.add(path, base->kindOf(old), base->stampOf(old));
          newIds[old] = id++;
        }
        while (fromDelta != delta.files.end()) addDelta();

        std::vector<std::unique_ptr<PostingSource>> sources;
        // New ids rise in the same order as the old, so the renumbered lists stay ascending.
        // newIds must be complete before this source is read.
        sources.push_back(base->postingSource([&](FileId old) { return newIds[old]; }));
        sources.push_back(postingsOfFiles(std::move(deltaIds)));
        // The old base stays readable while its path is replaced, since the new file is renamed
        // into place rather than written over it.
        failure = writeContentIndex(indexPath(), {scope.folders}, files, sources, stop);
        if (failure) return nullptr;
        return ContentIndexFile::open(indexPath(), why);
      });
  // Checked before the result, so a requested stop is not logged as a failed merge.
  if (stop.stop_requested()) return;
  // After a failure index_ still has its base and delta; the delta is still past its limit, so a
  // later round tries again.
  if (!merged) {
    options_.log(logLine(kContentIndexNotMerged, {failure ? *failure : why}));
    return;
  }
  // Only the keeper's thread takes files in or resets the index, so no file was taken in since
  // `delta` was copied.
  index_.reset(merged);
  options_.returnFreedMemory();
  options_.log(logLine(kContentIndexMerged,
                       {std::to_string(delta.files.size()), std::to_string(merged->fileCount()),
                        std::to_string(msSince(started)), mebibytes(merged->byteSize())}));
}

}  // namespace lintrove
