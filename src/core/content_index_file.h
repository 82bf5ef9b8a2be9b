#pragma once
// The content index as it lies on disk: the files it covers, sorted by path
// (a file's id is its place in that order), what was read of each, and for
// every trigram of their folded text the ids of the files that hold it.
//
// The file is private to its user (mode 0600 in a 0700 folder) and checked
// whole when opened: its owner and mode, a format version, every section's
// bounds and a checksum of all its bytes. A file that fails any check is
// never read further; the caller builds the index afresh.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/posting_list.h"
#include "core/searched_text.h"
#include "core/trigram.h"

namespace lintrove {

enum class IndexedKind : std::uint8_t {
  Text,       // indexed whole; no NUL, so the tool reads it alike however it is named
  Binary,     // indexed up to its first NUL, where the tool's walk gives up (or sooner)
  Unindexed,  // not indexed (too large, undecodable, unreadable, past the budget): a
              // candidate for every query
  Skipped,    // not a regular file when read: a walk passes it over
};

// The files of an index in path order, compactly: one buffer of paths and a
// fixed-size entry per file, as on disk.
class FileTable {
 public:
  struct Entry {
    std::uint64_t pathOffset = 0;
    std::uint32_t pathLength = 0;
    std::uint32_t kind = 0;
    FileStamp stamp;
  };

  // Paths must come in ascending byte order.
  void add(std::string_view path, IndexedKind kind, const FileStamp& stamp);
  // Sets what was read of the file with that id.
  void set(FileId id, IndexedKind kind, const FileStamp& stamp);

  std::size_t size() const { return entries_.size(); }
  std::string_view pathOf(FileId id) const;
  IndexedKind kindOf(FileId id) const { return static_cast<IndexedKind>(entries_[id].kind); }
  const FileStamp& stampOf(FileId id) const { return entries_[id].stamp; }
  const std::vector<Entry>& entries() const { return entries_; }
  const std::string& paths() const { return paths_; }

 private:
  std::string paths_;
  std::vector<Entry> entries_;
};

// Posting lists in ascending trigram order.
class PostingSource {
 public:
  virtual ~PostingSource() = default;
  // The next trigram and, appended to `ids`, its ids ascending; false at the end.
  virtual bool next(Trigram& trigram, std::vector<FileId>& ids) = 0;
  // Whether it ended early because what it read was damaged.
  virtual bool damaged() const { return false; }
};

struct ContentIndexFacts {
  std::vector<std::string> roots;  // the folders whose files it covers
};

// Why writeContentIndex wrote nothing when its stop was requested.
inline constexpr std::string_view kWriteStopped = "stopped";

// Writes an index to `path`, through a temporary file beside it renamed into
// place. The sources' lists are merged; a trigram may come from several.
// Returns why it failed, if it did; once `stop` is requested it ends, leaving
// `path` as it was.
std::optional<std::string> writeContentIndex(
    const std::string& path, const ContentIndexFacts& facts, const FileTable& files,
    const std::vector<std::unique_ptr<PostingSource>>& sources, std::stop_token stop = {});

// An index read from disk, mapped into memory and checked.
class ContentIndexFile {
 public:
  // Opens `path`; null, with `why` said, if it is missing, not the user's own,
  // of another format or damaged.
  static std::unique_ptr<ContentIndexFile> open(const std::string& path, std::string& why);
  ContentIndexFile(const ContentIndexFile&) = delete;
  ContentIndexFile& operator=(const ContentIndexFile&) = delete;
  ~ContentIndexFile();

  const ContentIndexFacts& facts() const { return facts_; }
  std::size_t fileCount() const { return fileCount_; }
  std::size_t trigramCount() const { return trigramCount_; }
  std::size_t byteSize() const { return size_; }
  std::string_view pathOf(FileId id) const;
  IndexedKind kindOf(FileId id) const;
  FileStamp stampOf(FileId id) const;
  // The id of the file at exactly `path`.
  std::optional<FileId> find(std::string_view path) const;
  // The ids [first, last) of the paths that begin with `prefix`.
  std::pair<FileId, FileId> idsStartingWith(std::string_view prefix) const;
  // Appends the ids of the files holding `trigram`; false when its list is damaged.
  bool postings(Trigram trigram, std::vector<FileId>& out) const;
  // How many files hold `trigram`.
  std::uint32_t postingCount(Trigram trigram) const;
  // The trigram with that place in ascending order, and its list.
  Trigram trigramAt(std::size_t index) const;
  bool postingsAt(std::size_t index, std::vector<FileId>& out) const;

  // Every posting list in trigram order, its ids passed through `keep`: an id
  // it maps to std::nullopt is left out. For merging into a new index.
  std::unique_ptr<PostingSource> postingSource(
      std::function<std::optional<FileId>(FileId)> keep) const;

 private:
  ContentIndexFile() = default;
  std::string_view bytes(std::uint64_t offset, std::uint64_t size) const;
  std::optional<std::size_t> dirEntry(Trigram trigram) const;

  const char* data_ = nullptr;
  std::size_t size_ = 0;
  ContentIndexFacts facts_;
  std::size_t fileCount_ = 0;
  std::size_t trigramCount_ = 0;
  std::uint64_t filesOffset_ = 0;
  std::uint64_t pathsOffset_ = 0;
  std::uint64_t pathsSize_ = 0;
  std::uint64_t dirOffset_ = 0;
  std::uint64_t postingsOffset_ = 0;
  std::uint64_t postingsSize_ = 0;
};

}  // namespace lintrove
