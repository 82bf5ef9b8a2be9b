#include "core/content_build.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/case_fold.h"
#include "core/log_format.h"
#include "core/write_all.h"

namespace lintrove {
namespace {

// Pairs of trigram and file id per batch: 32 MiB (and as much again to sort
// them), about 40 MiB of text.
constexpr std::size_t kBatchPairs = std::size_t{4} << 20;
// Files read side by side, one stretch per worker, between two looks at the
// batch; and the workers, one per core up to this many.
constexpr std::size_t kFilesPerRound = 256;
constexpr std::size_t kMostWorkers = 2;
// Text folded at a time: a stretch that stays in the cache.
constexpr std::size_t kFoldStretch = 64 * 1024;
// A change this close to a file's reading may share a clock tick with it.
constexpr std::int64_t kRacyNs = 2'000'000'000;

std::int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

IndexedKind kindOf(const SearchedText& searched) {
  switch (searched.kind) {
    case SearchedText::Kind::Text:
      return searched.binary ? IndexedKind::Binary : IndexedKind::Text;
    case SearchedText::Kind::NotRegular:
      return IndexedKind::Skipped;
    case SearchedText::Kind::TooLarge:
    case SearchedText::Kind::Undecodable:
    case SearchedText::Kind::Unreadable:
      return IndexedKind::Unindexed;
  }
  return IndexedKind::Unindexed;
}

using Pair = std::uint64_t;  // trigram << 32 | file id

// Sorts pairs by trigram, keeping the order of the ids of each trigram: two
// passes of a counting sort on twelve bits of the trigram at a time. A batch
// holds millions of pairs; a comparison sort of them took most of a build.
void sortByTrigram(std::vector<Pair>& pairs, std::vector<Pair>& scratch) {
  constexpr int kDigitBits = 12;
  constexpr std::size_t kDigits = std::size_t{1} << kDigitBits;
  scratch.resize(pairs.size());
  for (int shift = 32; shift < 56; shift += kDigitBits) {
    std::vector<std::size_t> start(kDigits + 1, 0);
    for (const Pair pair : pairs) ++start[((pair >> shift) & (kDigits - 1)) + 1];
    for (std::size_t digit = 1; digit <= kDigits; ++digit) start[digit] += start[digit - 1];
    for (const Pair pair : pairs) scratch[start[(pair >> shift) & (kDigits - 1)]++] = pair;
    pairs.swap(scratch);
  }
}

// Sorted pairs as lists, one trigram at a time.
class PairSource : public PostingSource {
 public:
  explicit PairSource(std::vector<Pair> pairs) : pairs_(std::move(pairs)) {}
  bool next(Trigram& trigram, std::vector<FileId>& ids) override {
    if (at_ >= pairs_.size()) return false;
    trigram = static_cast<Trigram>(pairs_[at_] >> 32);
    while (at_ < pairs_.size() && (pairs_[at_] >> 32) == trigram) {
      ids.push_back(static_cast<FileId>(pairs_[at_++]));
    }
    return true;
  }

 private:
  std::vector<Pair> pairs_;
  std::size_t at_ = 0;
};

// A batch's lists in an unnamed temporary file: per trigram its value, the
// count of ids and the ids, as u32.
class SpilledSource : public PostingSource {
 public:
  explicit SpilledSource(int fd) : fd_(fd) { ::lseek(fd_, 0, SEEK_SET); }
  ~SpilledSource() override { ::close(fd_); }

  bool next(Trigram& trigram, std::vector<FileId>& ids) override {
    std::uint32_t head[2];
    if (!read(head, sizeof head)) return false;
    trigram = head[0];
    const std::size_t had = ids.size();
    ids.resize(had + head[1]);
    if (!read(ids.data() + had, head[1] * sizeof(FileId))) {
      ids.resize(had);
      damaged_ = true;
      return false;
    }
    return true;
  }
  bool damaged() const override { return damaged_; }

 private:
  bool read(void* into, std::size_t size) {
    char* to = static_cast<char*>(into);
    while (size > 0) {
      if (at_ == buffer_.size()) {
        buffer_.resize(kBuffer);
        const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
        if (n <= 0) {
          buffer_.clear();
          at_ = 0;
          return false;
        }
        buffer_.resize(static_cast<std::size_t>(n));
        at_ = 0;
      }
      const std::size_t take = std::min(size, buffer_.size() - at_);
      std::memcpy(to, buffer_.data() + at_, take);
      at_ += take;
      to += take;
      size -= take;
    }
    return true;
  }

  static constexpr std::size_t kBuffer = 256 * 1024;
  int fd_;
  std::string buffer_;
  std::size_t at_ = 0;
  bool damaged_ = false;
};

// Writes sorted pairs to an unnamed file in `folder`; -1 when it cannot.
int spill(const std::vector<Pair>& pairs, const std::string& folder) {
  std::string name = folder + "/batch.XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return -1;
  ::unlink(name.c_str());
  std::string out;
  for (std::size_t at = 0; at < pairs.size();) {
    const std::uint32_t trigram = static_cast<std::uint32_t>(pairs[at] >> 32);
    std::size_t end = at;
    while (end < pairs.size() && (pairs[end] >> 32) == trigram) ++end;
    const std::uint32_t head[2] = {trigram, static_cast<std::uint32_t>(end - at)};
    out.append(reinterpret_cast<const char*>(head), sizeof head);
    for (; at < end; ++at) {
      const FileId id = static_cast<FileId>(pairs[at]);
      out.append(reinterpret_cast<const char*>(&id), sizeof id);
    }
    if (out.size() >= (1 << 20)) {
      if (!writeAll(fd, out)) {
        ::close(fd);
        return -1;
      }
      out.clear();
    }
  }
  if (!writeAll(fd, out)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// What indexFile gives, its trigrams in no order: the build sorts them all
// by trigram at once.
IndexedText readAndCollect(const std::string& path, std::size_t largestFile,
                           TrigramCollector& collector) {
  const std::int64_t readAt = nowNs();
  SearchedText searched = readSearchedText(path, largestFile);
  IndexedText indexed;
  indexed.kind = kindOf(searched);
  indexed.stamp = searched.stamp;
  indexed.tooLarge = searched.kind == SearchedText::Kind::TooLarge;
  if (searched.stamp.modifiedNs >= readAt - kRacyNs ||
      searched.stamp.changedNs >= readAt - kRacyNs) {
    indexed.stamp = FileStamp{};
  }
  if (indexed.kind != IndexedKind::Text && indexed.kind != IndexedKind::Binary) return indexed;
  indexed.textBytes = searched.text.size();
  // Folded a stretch at a time; a stretch starts two bytes back, so no
  // trigram across its start is lost, and always at a character's start.
  const std::string_view text = searched.text;
  std::string folded;
  std::size_t at = 0;
  std::string carried;
  while (at < text.size()) {
    std::size_t end = std::min(text.size(), at + kFoldStretch);
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80 &&
           end - at < kFoldStretch + 4) {
      ++end;
    }
    folded = carried;
    appendFolded(text.substr(at, end - at), folded);
    collector.add(folded);
    carried = folded.substr(folded.size() - std::min<std::size_t>(2, folded.size()));
    at = end;
  }
  indexed.trigrams = collector.take();
  return indexed;
}

}  // namespace

IndexedText indexFile(const std::string& path, std::size_t largestFile,
                      TrigramCollector& collector) {
  IndexedText indexed = readAndCollect(path, largestFile, collector);
  std::sort(indexed.trigrams.begin(), indexed.trigrams.end());
  return indexed;
}

ContentBuildResult buildContentIndex(const ContentBuild& build, std::stop_token stop) {
  ContentBuildResult result;
  FileTable files;
  std::vector<Pair> batch;
  std::vector<Pair> scratchPairs;
  std::vector<std::unique_ptr<PostingSource>> sources;
  const std::string scratch = folderOf(build.indexPath);
  const std::size_t workers =
      std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMostWorkers);
  std::vector<TrigramCollector> collectors(workers);

  for (std::size_t first = 0; first < build.paths.size();) {
    if (stop.stop_requested()) {
      result.stopped = true;
      return result;
    }
    if (result.textBytes >= build.limits.textBudget) {
      result.pastBudget = build.paths.size() - first;
      result.unindexedFiles += result.pastBudget;
      for (; first < build.paths.size(); ++first) {
        files.add(build.paths[first], IndexedKind::Unindexed, FileStamp{});
      }
      break;
    }
    // A round of files, each worker taking a stretch of them in order, so
    // that the pairs come out with their ids ascending.
    const std::size_t end = std::min(build.paths.size(), first + kFilesPerRound);
    std::vector<std::vector<IndexedText>> read(workers);
    std::vector<std::jthread> helpers;
    const auto work = [&](std::size_t worker) {
      const std::size_t stretch = (end - first + workers - 1) / workers;
      for (std::size_t i = first + worker * stretch;
           i < std::min(end, first + (worker + 1) * stretch); ++i) {
        read[worker].push_back(
            readAndCollect(build.paths[i], build.limits.largestFile, collectors[worker]));
      }
    };
    for (std::size_t worker = 1; worker < workers; ++worker) {
      helpers.emplace_back([&, worker] { work(worker); });
    }
    work(0);
    helpers.clear();
    FileId id = static_cast<FileId>(first);
    for (const std::vector<IndexedText>& stretch : read) {
      for (const IndexedText& indexed : stretch) {
        files.add(build.paths[id], indexed.kind, indexed.stamp);
        result.textBytes += indexed.textBytes;
        if (indexed.kind == IndexedKind::Unindexed) ++result.unindexedFiles;
        if (indexed.tooLarge) ++result.tooLarge;
        for (const Trigram t : indexed.trigrams) batch.push_back(Pair{t} << 32 | id);
        ++id;
      }
    }
    first = end;
    if (batch.size() >= kBatchPairs) {
      sortByTrigram(batch, scratchPairs);
      const int fd = spill(batch, scratch);
      if (fd < 0) {
        result.failure = "cannot write a batch in " + quote(scratch) + ": " + std::strerror(errno);
        return result;
      }
      sources.push_back(std::make_unique<SpilledSource>(fd));
      batch.clear();
    }
  }
  sortByTrigram(batch, scratchPairs);
  sources.push_back(std::make_unique<PairSource>(std::move(batch)));
  result.failure = writeContentIndex(build.indexPath, {build.roots}, files, sources, stop);
  result.stopped = stop.stop_requested();
  return result;
}

std::unique_ptr<PostingSource> postingsOfFiles(
    std::vector<std::pair<FileId, const std::vector<Trigram>*>> files) {
  std::vector<Pair> pairs;
  for (const auto& [id, trigrams] : files) {
    for (const Trigram t : *trigrams) pairs.push_back(Pair{t} << 32 | id);
  }
  std::sort(pairs.begin(), pairs.end());
  return std::make_unique<PairSource>(std::move(pairs));
}

}  // namespace lintrove
