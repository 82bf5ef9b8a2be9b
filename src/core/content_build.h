#pragma once
// Building the content index: each file read as the search tool would read it
// (core/searched_text.h), folded (core/case_fold.h), its distinct trigrams
// gathered and the lists written out (core/content_index_file.h). Large trees
// are built in batches whose sorted lists wait in unnamed temporary files, so
// memory stays bounded whatever the amount of text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/content_index_file.h"
#include "core/trigram.h"

namespace lintrove {

struct ContentLimits {
  // A file with more searchable text than this is left unindexed.
  std::size_t largestFile = 16 * 1024 * 1024;
  // Past this much text in all, further files are left unindexed.
  std::uint64_t textBudget = std::uint64_t{4} << 30;
};

// One file as indexed: what was read of it and its trigrams.
struct IndexedText {
  IndexedKind kind = IndexedKind::Unindexed;
  FileStamp stamp;
  std::vector<Trigram> trigrams;  // ascending
  std::uint64_t textBytes = 0;
  bool tooLarge = false;  // over the size limit: unindexed for that reason
};

// Reads and indexes one file. A file changed within a moment of its reading
// keeps no stamp, so that it is read again after a restart: a change in the
// same tick of the file system's clock would leave its stamp as it was.
IndexedText indexFile(const std::string& path, std::size_t largestFile,
                      TrigramCollector& collector);

struct ContentBuild {
  std::vector<std::string> roots;
  std::vector<std::string> paths;  // ascending, distinct
  std::string indexPath;           // where the index is written
  ContentLimits limits;
};

struct ContentBuildResult {
  std::optional<std::string> failure;  // why nothing was written
  bool stopped = false;
  std::size_t unindexedFiles = 0;
  // Of those, the files over the size limit.
  std::size_t tooLarge = 0;
  // Of those, the files left unread once the text budget was spent.
  std::size_t pastBudget = 0;
  std::uint64_t textBytes = 0;
};

// Reads every file and writes the index; ends early, writing nothing, once
// `stop` is requested. Its helper threads take the calling thread's priority.
ContentBuildResult buildContentIndex(const ContentBuild& build, std::stop_token stop);

// A source of the lists of trigram sets given per file (each in any order).
std::unique_ptr<PostingSource> postingsOfFiles(
    std::vector<std::pair<FileId, const std::vector<Trigram>*>> files);

}  // namespace lintrove
