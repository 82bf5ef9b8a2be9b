#pragma once
// The file names of the name index: every name once, in one table, with a
// reference to its folder instead of a path per file. A folder is a name and
// a reference to its parent; a root folder's name is the path it was given.
//
// File names lie end to end in one buffer, each followed by a NUL, so a query
// is looked for in long stretches at once. For a name of ASCII bytes only,
// lower-casing is ASCII case folding, which the scan does on the fly; every
// other name has its lower-cased form in a second buffer, scanned as it is.
// Each name is thus stored once, and twice only where it must be.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lintrove {

using FolderId = std::uint32_t;
inline constexpr FolderId kNoFolder = UINT32_MAX;

class NameTable {
 public:
  // A top folder: its files are listed below `path` as given.
  FolderId addRoot(std::string_view path);
  FolderId addFolder(FolderId parent, std::string_view name);
  // Drops the folder, its files and everything below it.
  void removeFolder(FolderId folder);
  // Drops the folder's files and every folder below it; the folder stays.
  void clearBelow(FolderId folder);

  void addFile(FolderId folder, std::string_view name);
  // Makes the folder's own files exactly `names`, leaving those it already
  // has in place. Returns whether anything changed.
  bool setFiles(FolderId folder, const std::vector<std::string_view>& names);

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

  // Appends, each followed by a NUL, the paths of the files whose lower-cased
  // name contains `loweredQuery` (a query lower-cased the same way). Large
  // tables are scanned by two threads.
  void appendMatches(std::string_view loweredQuery, std::string& out) const;
  // Appends every file's path, each followed by a NUL.
  void appendAll(std::string& out) const;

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
    std::uint32_t name = 0;         // offset into names_; offsets rise with the index
    std::uint32_t lowered = kNone;  // offset into lowered_ for a name beyond ASCII
    FolderId folder = kNoFolder;    // kNoFolder once removed
    std::uint32_t nextInFolder = kNone;
  };
  struct LoweredName {
    std::uint32_t offset;  // into lowered_; rises with the index
    std::uint32_t file;
  };

  FolderId newFolder(FolderId parent, std::string_view name);
  void unlinkChild(FolderId parent, FolderId child);
  void dropFiles(FolderId folder);
  void killFile(std::uint32_t file);
  std::string_view fileName(const File& file) const;
  void appendPath(const File& file, std::string& out, FolderId& cachedFolder,
                  std::string& cachedPath) const;
  // Scans the ASCII names that start in [begin, end) of names_.
  void appendAsciiMatches(std::string_view loweredQuery, std::size_t begin, std::size_t end,
                          std::string& out) const;
  void appendLoweredMatches(std::string_view loweredQuery, std::string& out) const;
  void compactIfWasteful();

  std::vector<Folder> folders_;
  std::vector<FolderId> freeFolders_;
  std::string folderNames_;
  std::size_t deadFolderNameBytes_ = 0;
  std::vector<File> files_;
  std::string names_;
  std::string lowered_;
  std::vector<LoweredName> loweredNames_;
  std::size_t liveFiles_ = 0;
  std::size_t liveFolders_ = 0;
};

}  // namespace lintrove
