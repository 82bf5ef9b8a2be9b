#include "core/name_table.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "core/name_hits.h"
#include "core/path_rules.h"
#include "core/text_fold.h"

namespace lintrove {
namespace {

// Names folded at a time: a stretch that stays in the first-level cache.
constexpr std::size_t kFoldedStretchBytes = 16 * 1024;
// Changes kept for readers that follow the table; past this many the oldest
// half is dropped and a reader that missed them reads everything afresh.
constexpr std::size_t kJournalEntries = 4096;
// Every table has an identity of its own, so a reader's cursor into one table
// is never taken for a place in another.
std::atomic<std::uint64_t> tableIdentities{0};

// Files between two looks at a scan's stop token.
constexpr std::size_t kFilesBetweenStopChecks = 4096;
// Removed files are left in place until they outnumber the live ones.
constexpr std::size_t kMinDeadFilesToCompact = 4096;
constexpr std::size_t kMinDeadFolderNameBytesToCompact = 64 * 1024;

std::uint32_t checkedOffset(std::size_t offset) {
  if (offset >= UINT32_MAX) throw std::length_error("name table is full");
  return static_cast<std::uint32_t>(offset);
}

std::string_view textAt(const std::string& buffer, std::uint32_t offset) {
  return std::string_view(buffer.data() + offset);
}

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

char asciiLower(char byte) { return byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte; }

// Buffers of names grow by an eighth, not by doubling: room reserved and never
// used would cost as much as the names themselves.
template <typename Buffer>
void growGently(Buffer& buffer, std::size_t extra) {
  if (buffer.size() + extra <= buffer.capacity()) return;
  buffer.reserve(std::max(buffer.size() + extra, buffer.size() + buffer.size() / 8 + 1024));
}

// The index of the entry, at or after `from`, whose text holds `offset`, the
// entries' offsets rising. Hits run forward, so it gallops ahead from the last
// one and then halves the stretch that holds it.
template <typename Entry, typename OffsetOf>
std::size_t fileHolding(const std::vector<Entry>& entries, std::size_t from, std::size_t offset,
                        OffsetOf offsetOf) {
  std::size_t step = 1;
  while (from + step < entries.size() && offsetOf(entries[from + step]) <= offset) {
    from += step;
    step *= 2;
  }
  const auto last = entries.begin() + std::min(from + step, entries.size());
  return std::upper_bound(
             entries.begin() + from, last, offset,
             [&](std::size_t at, const Entry& entry) { return at < offsetOf(entry); }) -
         entries.begin() - 1;
}

}  // namespace

NameTable::NameTable() : identity_(++tableIdentities) {}

FolderId NameTable::newFolder(FolderId parent, std::string_view name) {
  Folder folder;
  folder.name = checkedOffset(folderNames_.size());
  folderNames_.append(name).push_back('\0');
  folder.parent = parent;
  folder.live = true;
  FolderId id;
  if (!freeFolders_.empty()) {
    id = freeFolders_.back();
    freeFolders_.pop_back();
    folders_[id] = folder;
  } else {
    id = checkedOffset(folders_.size());
    folders_.push_back(folder);
  }
  ++liveFolders_;
  return id;
}

FolderId NameTable::addRoot(std::string_view path) { return newFolder(kNoFolder, path); }

FolderId NameTable::addFolder(FolderId parent, std::string_view name) {
  const FolderId id = newFolder(parent, name);
  folders_[id].nextSibling = folders_[parent].firstChild;
  folders_[parent].firstChild = id;
  return id;
}

std::string_view NameTable::nameOf(FolderId folder) const {
  return textAt(folderNames_, folders_[folder].name);
}

std::string NameTable::pathOf(FolderId folder) const {
  std::vector<FolderId> chain;
  for (FolderId at = folder; at != kNoFolder; at = folders_[at].parent) chain.push_back(at);
  std::string path(nameOf(chain.back()));
  for (auto at = chain.rbegin() + 1; at != chain.rend(); ++at) appendPathElement(path, nameOf(*at));
  return path;
}

FolderId NameTable::childNamed(FolderId parent, std::string_view name) const {
  for (FolderId child = folders_[parent].firstChild; child != kNoFolder;
       child = folders_[child].nextSibling) {
    if (nameOf(child) == name) return child;
  }
  return kNoFolder;
}

std::vector<FolderId> NameTable::childrenOf(FolderId folder) const {
  std::vector<FolderId> children;
  for (FolderId child = folders_[folder].firstChild; child != kNoFolder;
       child = folders_[child].nextSibling) {
    children.push_back(child);
  }
  return children;
}

void NameTable::unlinkChild(FolderId parent, FolderId child) {
  FolderId* link = &folders_[parent].firstChild;
  while (*link != kNoFolder && *link != child) link = &folders_[*link].nextSibling;
  if (*link == child) *link = folders_[child].nextSibling;
}

void NameTable::removeFolder(FolderId folder) {
  noteDropped(folder);
  if (folders_[folder].parent != kNoFolder) unlinkChild(folders_[folder].parent, folder);
  clearBelowQuietly(folder);
  releaseFolder(folder);
  compactIfWasteful();
}

void NameTable::releaseFolder(FolderId folder) {
  dropFiles(folder);
  deadFolderNameBytes_ += nameOf(folder).size() + 1;
  folders_[folder] = Folder{};
  freeFolders_.push_back(folder);
  --liveFolders_;
}

void NameTable::clearBelow(FolderId folder) {
  noteDropped(folder);
  clearBelowQuietly(folder);
}

void NameTable::clearBelowQuietly(FolderId folder) {
  dropFiles(folder);
  std::vector<FolderId> pending = childrenOf(folder);
  folders_[folder].firstChild = kNoFolder;
  while (!pending.empty()) {
    const FolderId at = pending.back();
    pending.pop_back();
    for (FolderId child = folders_[at].firstChild; child != kNoFolder;
         child = folders_[child].nextSibling) {
      pending.push_back(child);
    }
    releaseFolder(at);
  }
  compactIfWasteful();
}

// Clamped into 32 bits: a time before the epoch or past 2106 is no step the
// ranking tells apart anyway.
std::uint32_t NameTable::storedTime(std::int64_t seconds) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(seconds, 0, UINT32_MAX));
}

void NameTable::addFile(FolderId folder, std::string_view name, std::int64_t modified) {
  noteFilesChanged(folder);
  appendFile(folder, name, modified);
}

void NameTable::appendFile(FolderId folder, std::string_view name, std::int64_t modified) {
  File file;
  file.modified = storedTime(modified);
  file.name = checkedOffset(names_.size());
  growGently(names_, name.size() + 1);
  names_.append(name).push_back('\0');
  if (!isAscii(name)) {
    std::string foldedName;
    foldInto(name, foldedName);
    file.folded = checkedOffset(folded_.size());
    folded_.append(foldedName).push_back('\0');
    growGently(foldedNames_, 1);
    foldedNames_.push_back({file.folded, checkedOffset(files_.size())});
  }
  file.folder = folder;
  file.nextInFolder = folders_[folder].firstFile;
  folders_[folder].firstFile = checkedOffset(files_.size());
  growGently(files_, 1);
  files_.push_back(file);
  ++liveFiles_;
}

bool NameTable::setFiles(FolderId folder, const std::vector<std::string_view>& names,
                         const std::vector<std::int64_t>& modified) {
  // Each name with its place in `names`, for its time.
  std::unordered_map<std::string_view, std::size_t> missing;
  missing.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) missing.emplace(names[i], i);
  const auto timeAt = [&](std::size_t i) { return i < modified.size() ? modified[i] : 0; };
  bool changed = false;
  std::uint32_t* link = &folders_[folder].firstFile;
  while (*link != kNone) {
    const std::uint32_t file = *link;
    const auto kept = missing.find(fileName(files_[file]));
    if (kept != missing.end()) {
      if (!modified.empty()) files_[file].modified = storedTime(timeAt(kept->second));
      missing.erase(kept);
      link = &files_[file].nextInFolder;
      continue;
    }
    *link = files_[file].nextInFolder;
    killFile(file);
    changed = true;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (missing.erase(names[i]) > 0) {
      appendFile(folder, names[i], timeAt(i));
      changed = true;
    }
  }
  if (changed) noteFilesChanged(folder);
  compactIfWasteful();
  return changed;
}

void NameTable::setModified(FolderId folder, std::string_view name, std::int64_t modified) {
  for (std::uint32_t file = folders_[folder].firstFile; file != kNone;
       file = files_[file].nextInFolder) {
    if (fileName(files_[file]) == name) {
      files_[file].modified = storedTime(modified);
      return;
    }
  }
}

void NameTable::dropFiles(FolderId folder) {
  for (std::uint32_t file = folders_[folder].firstFile; file != kNone;) {
    const std::uint32_t next = files_[file].nextInFolder;
    killFile(file);
    file = next;
  }
  folders_[folder].firstFile = kNone;
}

// A removed file's name is overwritten with NULs, so a scan can never match
// it and needs no check per hit.
void NameTable::killFile(std::uint32_t file) {
  File& entry = files_[file];
  for (auto [buffer, offset] :
       {std::pair{&names_, entry.name}, std::pair{&folded_, entry.folded}}) {
    if (offset == kNone) continue;
    char* name = buffer->data() + offset;
    std::memset(name, 0, std::strlen(name));
  }
  entry.folder = kNoFolder;
  entry.nextInFolder = kNone;
  --liveFiles_;
}

std::string_view NameTable::fileName(const File& file) const { return textAt(names_, file.name); }

std::string_view TableHit::path() const {
  if (!made_) {
    *path_ = *folderPath_;
    appendPathElement(*path_, name);
    made_ = true;
  }
  return *path_;
}

void NameTable::appendPath(const File& file, std::string& out, FolderId& cachedFolder,
                           std::string& cachedPath) const {
  if (file.folder != cachedFolder) {
    cachedFolder = file.folder;
    cachedPath = pathOf(file.folder);
  }
  out.append(cachedPath);
  appendPathElement(out, fileName(file));
  out.push_back('\0');
}

void NameTable::forEachMatch(std::string_view foldedWord, std::stop_token stop,
                             const std::function<void(const TableHit&)>& visit) const {
  if (foldedWord.find('\0') != std::string_view::npos) return;
  if (foldedWord.empty()) {
    visitEveryFile(stop, visit);
    return;
  }
  // A folded word beyond ASCII is never part of an ASCII name.
  if (isAscii(foldedWord)) visitAsciiMatches(foldedWord, stop, visit);
  visitFoldedMatches(foldedWord, stop, visit);
}

void NameTable::visitEveryFile(std::stop_token stop,
                               const std::function<void(const TableHit&)>& visit) const {
  ScanPlace place;
  std::string foldedName;
  for (std::size_t index = 0; index < files_.size(); ++index) {
    if (index % kFilesBetweenStopChecks == 0 && stop.stop_requested()) return;
    const File& file = files_[index];
    if (file.folder == kNoFolder) continue;
    if (file.folded == kNone) {
      foldedName.assign(fileName(file));
      for (char& byte : foldedName) byte = asciiLower(byte);
      visitHit(file, foldedName, place, visit);
    } else {
      visitHit(file, textAt(folded_, file.folded), place, visit);
    }
  }
}

void NameTable::forEachFolderWithFiles(std::stop_token stop,
                                       const std::function<void(const TableHit&)>& visit) const {
  std::vector<bool> holdsFiles(folders_.size(), false);
  for (const File& file : files_) {
    for (FolderId at = file.folder; at != kNoFolder && !holdsFiles[at]; at = folders_[at].parent) {
      holdsFiles[at] = true;
    }
  }
  ScanPlace place;
  std::string foldedName;
  for (FolderId folder = 0; folder < folders_.size(); ++folder) {
    if (folder % kFilesBetweenStopChecks == 0 && stop.stop_requested()) return;
    const FolderId parent = folders_[folder].parent;
    if (!holdsFiles[folder] || parent == kNoFolder) continue;
    // As a file of its parent: the parent's path and depth are the place's.
    File asFile;
    asFile.folder = parent;
    const std::string_view name = nameOf(folder);
    foldInto(name, foldedName);
    visitHit(asFile, foldedName, place, visit, name);
  }
}

void NameTable::visitHit(const File& file, std::string_view foldedName, ScanPlace& place,
                         const std::function<void(const TableHit&)>& visit,
                         std::optional<std::string_view> folderName) const {
  if (file.folder != place.folder) {
    place.folder = file.folder;
    place.folderPath = pathOf(file.folder);
    place.folderKey = folderKeyOf(place.folderPath);
    place.depth = 0;
    for (FolderId at = folders_[file.folder].parent; at != kNoFolder; at = folders_[at].parent) {
      ++place.depth;
    }
  }
  TableHit hit;
  hit.name = folderName ? *folderName : fileName(file);
  hit.foldedName = foldedName;
  hit.depth = place.depth;
  hit.folderKey = place.folderKey;
  if (file.modified != 0) hit.modified = file.modified;
  hit.folderPath_ = &place.folderPath;
  hit.path_ = &place.path;
  visit(hit);
}

// The names are folded a stretch at a time into a small buffer that stays in
// the cache, and the query is looked for in the whole stretch at once.
void NameTable::visitAsciiMatches(std::string_view foldedWord, std::stop_token stop,
                                  const std::function<void(const TableHit&)>& visit) const {
  ScanPlace place;
  std::string folded;
  std::size_t file = 0;
  for (std::size_t stretch = 0; stretch < names_.size() && !stop.stop_requested();) {
    std::size_t stretchEnd = std::min(names_.size(), stretch + kFoldedStretchBytes);
    if (stretchEnd < names_.size()) stretchEnd = names_.find('\0', stretchEnd) + 1;
    folded.assign(names_, stretch, stretchEnd - stretch);
    for (char& byte : folded) byte = asciiLower(byte);
    for (std::size_t at = 0;;) {
      const std::size_t hit = std::string_view(folded).find(foldedWord, at);
      if (hit == std::string_view::npos) break;
      file = fileHolding(files_, file, stretch + hit, [](const File& entry) { return entry.name; });
      const File& entry = files_[file];
      // A name beyond ASCII is matched by its folded form instead.
      if (entry.folded == kNone) {
        const std::size_t nameAt = entry.name - stretch;
        visitHit(entry, std::string_view(folded.data() + nameAt), place, visit);
      }
      if (++file == files_.size()) return;
      if (files_[file].name >= stretchEnd) break;
      at = files_[file].name - stretch;
    }
    stretch = stretchEnd;
  }
}

void NameTable::visitFoldedMatches(std::string_view foldedWord, std::stop_token stop,
                                   const std::function<void(const TableHit&)>& visit) const {
  ScanPlace place;
  std::size_t entry = 0;
  for (std::size_t at = 0; !stop.stop_requested();) {
    const std::size_t hit = std::string_view(folded_).find(foldedWord, at);
    if (hit == std::string_view::npos) return;
    entry =
        fileHolding(foldedNames_, entry, hit, [](const FoldedName& name) { return name.offset; });
    const FoldedName& name = foldedNames_[entry];
    visitHit(files_[name.file], textAt(folded_, name.offset), place, visit);
    if (++entry == foldedNames_.size()) return;
    at = foldedNames_[entry].offset;
  }
}

void NameTable::appendAll(std::string& out) const {
  FolderId cachedFolder = kNoFolder;
  std::string cachedPath;
  for (const File& file : files_) {
    if (file.folder != kNoFolder) appendPath(file, out, cachedFolder, cachedPath);
  }
}

std::size_t NameTable::memoryBytes() const {
  return folders_.capacity() * sizeof(Folder) + freeFolders_.capacity() * sizeof(FolderId) +
         folderNames_.capacity() + files_.capacity() * sizeof(File) + names_.capacity() +
         folded_.capacity() + foldedNames_.capacity() * sizeof(FoldedName);
}

// Rebuilds the buffers with the live entries only, files grouped by folder.
// Folder ids stay as they are: others keep them.
void NameTable::compactIfWasteful() {
  const std::size_t deadFiles = files_.size() - liveFiles_;
  if (deadFiles >= kMinDeadFilesToCompact && deadFiles > liveFiles_) {
    const std::vector<File> files = std::exchange(files_, {});
    const std::string names = std::exchange(names_, {});
    folded_.clear();
    foldedNames_.clear();
    files_.reserve(liveFiles_ + liveFiles_ / 8);
    names_.reserve(names.size() / 2);
    liveFiles_ = 0;
    for (FolderId folder = 0; folder < folders_.size(); ++folder) {
      if (!folders_[folder].live) continue;
      for (std::uint32_t at = std::exchange(folders_[folder].firstFile, kNone); at != kNone;
           at = files[at].nextInFolder) {
        appendFile(folder, textAt(names, files[at].name), files[at].modified);
      }
    }
  }
  if (deadFolderNameBytes_ >= kMinDeadFolderNameBytesToCompact &&
      deadFolderNameBytes_ * 2 > folderNames_.size()) {
    std::string names;
    for (Folder& folder : folders_) {
      if (!folder.live) continue;
      const std::string_view name = textAt(folderNames_, folder.name);
      folder.name = static_cast<std::uint32_t>(names.size());
      names.append(name).push_back('\0');
    }
    folderNames_ = std::move(names);
    deadFolderNameBytes_ = 0;
  }
}

FolderId NameTable::folderAt(std::string_view path) const {
  for (FolderId root = 0; root < folders_.size(); ++root) {
    if (!folders_[root].live || folders_[root].parent != kNoFolder) continue;
    const std::string_view rootPath = nameOf(root);
    if (path == rootPath) return root;
    std::string prefix(rootPath);
    if (!prefix.ends_with('/')) prefix += '/';
    if (!path.starts_with(prefix)) continue;
    FolderId at = root;
    for (std::string_view rest = path.substr(prefix.size()); at != kNoFolder && !rest.empty();) {
      const std::size_t slash = rest.find('/');
      at = childNamed(at, rest.substr(0, slash));
      rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    if (at != kNoFolder) return at;
  }
  return kNoFolder;
}

void NameTable::appendFilePaths(FolderId folder, bool below, std::vector<std::string>& out) const {
  std::vector<FolderId> pending = {folder};
  while (!pending.empty()) {
    const FolderId at = pending.back();
    pending.pop_back();
    const std::string path = pathOf(at);
    for (std::uint32_t file = folders_[at].firstFile; file != kNone;
         file = files_[file].nextInFolder) {
      std::string filePath = path;
      appendPathElement(filePath, fileName(files_[file]));
      out.push_back(std::move(filePath));
    }
    if (!below) continue;
    for (FolderId child = folders_[at].firstChild; child != kNoFolder;
         child = folders_[child].nextSibling) {
      pending.push_back(child);
    }
  }
}

bool NameTable::hasFile(FolderId folder, std::string_view name) const {
  for (std::uint32_t file = folders_[folder].firstFile; file != kNone;
       file = files_[file].nextInFolder) {
    if (fileName(files_[file]) == name) return true;
  }
  return false;
}

void NameTable::noteFilesChanged(FolderId folder) {
  if (!journal_.empty() && journal_.back().folder == folder) return;
  record({folder, {}});
}

void NameTable::noteDropped(FolderId folder) { record({kNoFolder, pathOf(folder)}); }

void NameTable::record(JournalEntry entry) {
  if (journal_.size() == kJournalEntries) {
    journal_.erase(journal_.begin(), journal_.begin() + kJournalEntries / 2);
    journalStart_ += kJournalEntries / 2;
  }
  journal_.push_back(std::move(entry));
}

bool NameTable::changesSince(ChangeCursor& cursor, std::vector<Change>& out) const {
  const ChangeCursor now = changeCursor();
  const bool known = cursor.table == identity_ && cursor.position >= journalStart_ &&
                     cursor.position <= now.position;
  if (known) {
    for (std::uint64_t at = cursor.position; at < now.position; ++at) {
      const JournalEntry& entry = journal_[at - journalStart_];
      if (!entry.droppedPath.empty()) {
        out.push_back({entry.droppedPath, true});
      } else if (isLive(entry.folder)) {
        out.push_back({pathOf(entry.folder), false});
      }
    }
  }
  cursor = now;
  return known;
}

}  // namespace lintrove
