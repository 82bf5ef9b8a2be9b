#pragma once
// How a file meets a parsed query, apart from its text: the words in its
// name, the path words, the exclusions and the filters. The name table's scan
// and the search tool's listing both decide by this, so the index and the
// tool answer alike.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/file_kind.h"
#include "core/query.h"

namespace lintrove {

// What `size:` and `modified:` read of a file.
struct FileFacts {
  std::int64_t modified = 0;  // seconds since the epoch
  std::uint64_t size = 0;
};

// The facts of the file at `path` (of a link's target, or of the link itself
// when its target is gone); none when the file is gone.
std::optional<FileFacts> factsOf(const std::string& path);

// Now, and the start of today in local time, in seconds since the epoch.
struct FilterClock {
  std::int64_t now = 0;
  std::int64_t startOfToday = 0;

  static FilterClock current();
};

class QueryMatch {
 public:
  QueryMatch(const Query& query, const ContentTypes& types, FilterClock clock);

  const Query& query() const { return query_; }

  // Every word that is no path word is part of the folded name.
  bool nameHoldsWords(std::string_view foldedName) const;
  // The path words and exclusions, in:, ext: and type: of a file (or, with
  // `isFolder`, of a folder) named `name` in the folder `foldedFolder`.
  bool passesPathFilters(std::string_view name, std::string_view foldedName,
                         std::string_view foldedFolder, bool isFolder);
  // Whether size: or modified: are asked: the caller then reads the facts.
  bool needsFacts() const { return query_.needsFileFacts(); }
  bool needsSize() const { return !query_.sizes.empty(); }
  // Whether passesPathFilters reads the folder (in:, path words).
  bool needsFolder() const { return needsPath_ || !query_.folderWords.empty(); }
  bool passesFacts(const FileFacts& facts) const;
  // Whether files are hits at all, folders at all (type: folder).
  bool wantsFiles() const { return wantsFiles_; }
  bool wantsFolders() const { return wantsFolders_; }

 private:
  bool kindPasses(std::string_view name, bool isFolder);

  const Query& query_;
  KindsByName kinds_;
  FilterClock clock_;
  bool wantsFiles_ = true;
  bool wantsFolders_ = false;
  bool needsPath_ = false;
  std::string path_;  // scratch for the folded path
};

}  // namespace lintrove
