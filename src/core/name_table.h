#pragma once
// The file names of the name index: every name once, in one table, with a
// reference to its folder instead of a path per file. A folder is a name and
// a reference to its parent; a root folder's name is the path it was given.
//
// File names lie end to end in one buffer, each followed by a NUL, so a query
// is looked for in long stretches at once. For a name of ASCII bytes only,
// folding (core/text_fold.h) is ASCII lower-casing, which the scan does on
// the fly; every other name has its folded form in a second buffer, scanned
// as it is.
// Each name is thus stored once, and twice only where it must be.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace lintrove {

using FolderId = std::uint32_t;
inline constexpr FolderId kNoFolder = UINT32_MAX;

class NameTable;

// One file whose name holds a query, as a scan of the table meets it. Its
// path is made only when asked for, and lives until the scan moves on.
class TableHit {
 public:
  std::string_view name;
  std::string_view foldedName;           // folded as the query's words are
  std::size_t depth = 0;                 // folders between its root and the file
  std::optional<std::int64_t> modified;  // seconds since the epoch
  std::uint64_t folderKey = 0;           // its folder's path key (see name_hits.h)

  std::string_view path() const;
  // The path of the folder that holds it.
  std::string_view folderPath() const { return *folderPath_; }

 private:
  friend class NameTable;
  const std::string* folderPath_ = nullptr;
  mutable std::string* path_ = nullptr;
  mutable bool made_ = false;
};

class NameTable {
 public:
  NameTable();

  // A top folder: its files are listed below `path` as given.
  FolderId addRoot(std::string_view path);
  FolderId addFolder(FolderId parent, std::string_view name);
  // Drops the folder, its files and everything below it.
  void removeFolder(FolderId folder);
  // Drops the folder's files and every folder below it; the folder stays.
  void clearBelow(FolderId folder);

  // `modified`: when the file was last modified, in seconds since the epoch;
  // 0 when unknown.
  void addFile(FolderId folder, std::string_view name, std::int64_t modified = 0);
  // Makes the folder's own files exactly `names`, leaving those it already
  // has in place; `modified`, when given, holds each one's time, which files
  // kept take too. Returns whether any name came or went.
  bool setFiles(FolderId folder, const std::vector<std::string_view>& names,
                const std::vector<std::int64_t>& modified = {});
  // The time a file of the folder was last modified, as for addFile.
  void setModified(FolderId folder, std::string_view name, std::int64_t modified);

  bool isLive(FolderId folder) const { return folder < folders_.size() && folders_[folder].live; }
  FolderId parentOf(FolderId folder) const { return folders_[folder].parent; }
  std::string_view nameOf(FolderId folder) const;
  // The folder's path: its root's text, then the names below it, "/" between.
  std::string pathOf(FolderId folder) const;
  FolderId childNamed(FolderId parent, std::string_view name) const;
  std::vector<FolderId> childrenOf(FolderId folder) const;

  std::size_t fileCount() const { return liveFiles_; }
  std::size_t folderCount() const { return liveFolders_; }
  // What the table holds in memory, reserved room included.
  std::size_t memoryBytes() const;

  // Calls `visit` with each file whose folded name contains `foldedWord` (a
  // word folded the same way), every file for an empty word, until `stop` is
  // requested.
  void forEachMatch(std::string_view foldedWord, std::stop_token stop,
                    const std::function<void(const TableHit&)>& visit) const;
  // Calls `visit` with each folder below a top folder that holds a file at
  // some depth, as a hit named as the folder in the folder above it.
  void forEachFolderWithFiles(std::stop_token stop,
                              const std::function<void(const TableHit&)>& visit) const;
  // Appends every file's path, each followed by a NUL.
  void appendAll(std::string& out) const;

  // The folder at `path` (a root's path, then names below it), or kNoFolder.
  FolderId folderAt(std::string_view path) const;
  // Appends the paths of the folder's own files, and with `below` those of
  // every folder below it too.
  void appendFilePaths(FolderId folder, bool below, std::vector<std::string>& out) const;
  bool hasFile(FolderId folder, std::string_view name) const;

  // For readers that follow the table's changes: a cursor marks a moment, and
  // the changes since it are the folders whose own files came or went, and
  // the folders dropped with everything below them.
  struct ChangeCursor {
    std::uint64_t table = 0;
    std::uint64_t position = 0;
  };
  struct Change {
    std::string path;
    bool below = false;  // the folder and everything below it, not only its own files
  };
  ChangeCursor changeCursor() const { return {identity_, journalStart_ + journal_.size()}; }
  // Appends the changes since `cursor` and moves it to now; false when this
  // table cannot tell (it is another table, or the changes were too many to
  // keep), and the reader must take every file as changed.
  bool changesSince(ChangeCursor& cursor, std::vector<Change>& out) const;

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  struct Folder {
    std::uint32_t name = 0;  // offset into folderNames_, NUL-terminated
    FolderId parent = kNoFolder;
    FolderId firstChild = kNoFolder;
    FolderId nextSibling = kNoFolder;
    std::uint32_t firstFile = kNone;
    bool live = false;
  };
  struct File {
    std::uint32_t name = 0;        // offset into names_; offsets rise with the index
    std::uint32_t folded = kNone;  // offset into folded_ for a name beyond ASCII
    FolderId folder = kNoFolder;   // kNoFolder once removed
    std::uint32_t nextInFolder = kNone;
    // Seconds since the epoch, which fit 32 bits until 2106; 0 when unknown.
    std::uint32_t modified = 0;
  };
  // The path and depth of the folder a scan is in, made once per folder.
  struct ScanPlace {
    FolderId folder = kNoFolder;
    std::string folderPath;
    std::size_t depth = 0;
    std::uint64_t folderKey = 0;
    std::string path;
  };
  struct FoldedName {
    std::uint32_t offset;  // into folded_; rises with the index
    std::uint32_t file;
  };
  // A folder whose own files changed, or the path of one dropped whole. A
  // folder's path is looked up when the entry is read: should its id have
  // been given to another folder since, that one is named needlessly, never
  // one missed, as the drop was recorded by path.
  struct JournalEntry {
    FolderId folder = kNoFolder;
    std::string droppedPath;
  };

  static std::uint32_t storedTime(std::int64_t seconds);
  FolderId newFolder(FolderId parent, std::string_view name);
  void appendFile(FolderId folder, std::string_view name, std::int64_t modified);
  void noteFilesChanged(FolderId folder);
  void noteDropped(FolderId folder);
  void record(JournalEntry entry);
  void unlinkChild(FolderId parent, FolderId child);
  // Drops the folder's files and frees its slot; what is below it stays.
  void releaseFolder(FolderId folder);
  void clearBelowQuietly(FolderId folder);
  void dropFiles(FolderId folder);
  void killFile(std::uint32_t file);
  std::string_view fileName(const File& file) const;
  void appendPath(const File& file, std::string& out, FolderId& cachedFolder,
                  std::string& cachedPath) const;
  // `folderName`: the hit is a folder of this name in the file's folder.
  void visitHit(const File& file, std::string_view foldedName, ScanPlace& place,
                const std::function<void(const TableHit&)>& visit,
                std::optional<std::string_view> folderName = std::nullopt) const;
  void visitEveryFile(std::stop_token stop,
                      const std::function<void(const TableHit&)>& visit) const;
  void visitAsciiMatches(std::string_view foldedWord, std::stop_token stop,
                         const std::function<void(const TableHit&)>& visit) const;
  void visitFoldedMatches(std::string_view foldedWord, std::stop_token stop,
                          const std::function<void(const TableHit&)>& visit) const;
  void compactIfWasteful();

  std::vector<Folder> folders_;
  std::vector<FolderId> freeFolders_;
  std::string folderNames_;
  std::size_t deadFolderNameBytes_ = 0;
  std::vector<File> files_;
  std::string names_;
  std::string folded_;
  std::vector<FoldedName> foldedNames_;
  std::size_t liveFiles_ = 0;
  std::size_t liveFolders_ = 0;

  std::uint64_t identity_;
  std::vector<JournalEntry> journal_;
  std::uint64_t journalStart_ = 0;  // the position of journal_'s first entry
};

}  // namespace lintrove
