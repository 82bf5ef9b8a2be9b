#pragma once
// The content index as searches use it: an index on disk (the base), the files
// read again since it was written (the delta, in memory), and the paths whose
// files may have changed since (dirty), each of them a candidate for every
// query until it has been read again. Thread-safe: searches ask for
// candidates while the keeper notes changes and takes in what it read; the
// lock is held only to copy or swap small state.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/content_build.h"
#include "core/content_index_file.h"
#include "core/trigram_query.h"

namespace lintrove {

// The files the search tool lists now, as the name index holds them.
class ListedFiles {
 public:
  virtual ~ListedFiles() = default;
  // Appends the file at `path`, or every file below it if it is a folder.
  virtual void appendBelow(std::string_view path, std::vector<std::string>& out) const = 0;
  // Appends the files directly in the folder at `folder`.
  virtual void appendIn(std::string_view folder, std::vector<std::string>& out) const = 0;
};

// What a noted change covers.
enum class ChangeScope {
  Below,  // the file at the path, or everything below the folder there
  In,     // the files directly in the folder at the path
};

struct ContentCandidates {
  // Read whole with no NUL in them: the tool reads them alike however named.
  std::vector<std::string> named;
  // Binary, unindexed or changed since: to be met by the tool in a walk.
  std::vector<std::string> walked;

  std::size_t size() const { return named.size() + walked.size(); }
};

class ContentIndex {
 public:
  // A change noted and not yet taken in.
  struct Change {
    std::string path;
    ChangeScope scope;
    bool content;  // the content changed, not only which files there are
    std::uint64_t sequence;
  };
  // What the keeper read for one change: its scope's files as listed, and
  // those of them whose content is new.
  struct Reading {
    Change change;
    std::vector<std::string> listed;  // ascending
    std::vector<std::pair<std::string, IndexedText>> changed;
  };

  // Puts `base` in place with no delta; the changes noted stay.
  void reset(std::shared_ptr<const ContentIndexFile> base);
  // Forgets everything: no base, no candidates.
  void clear();

  // Notes that files at or in `path` may have changed.
  void noteChange(std::string path, ChangeScope scope, bool content);

  // The files that may hold a match of `query` among those under `folders`, or
  // why the index cannot say (std::string): it is not built for exactly these
  // folders, too much changed since, or more than `most` files would be read.
  std::variant<ContentCandidates, std::string> candidates(const TrigramQuery& query,
                                                          const std::vector<std::string>& folders,
                                                          const ListedFiles& listed,
                                                          std::size_t most) const;

  // For the keeper.
  std::shared_ptr<const ContentIndexFile> base() const;
  std::vector<Change> changes() const;
  // The stamps of what the index holds of each of `paths`, where it holds
  // one read.
  std::vector<std::optional<FileStamp>> knownStamps(const std::vector<std::string>& paths) const;
  // Takes in a reading unless its change was noted again meanwhile.
  void takeIn(Reading reading);
  // Files read since the base, and the base's ids they or removals superseded.
  struct Delta {
    std::map<std::string, IndexedText, std::less<>> files;
    std::vector<bool> superseded;
  };
  Delta delta() const;
  struct DeltaSize {
    std::size_t files = 0;
    std::size_t trigrams = 0;
  };
  DeltaSize deltaSize() const;
  // A list of the base could not be read: it must be built again.
  bool damaged() const;

 private:
  struct Noted {
    ChangeScope scope;
    bool content;
    std::uint64_t sequence;
  };

  mutable std::mutex mutex_;
  std::shared_ptr<const ContentIndexFile> base_;
  std::vector<bool> superseded_;
  std::vector<FileId> alwaysRead_;  // base files that every query reads
  std::map<std::string, IndexedText, std::less<>> delta_;
  std::size_t deltaTrigrams_ = 0;
  std::map<std::string, Noted, std::less<>> changes_;
  std::uint64_t sequence_ = 0;
  mutable bool damaged_ = false;
};

}  // namespace lintrove
