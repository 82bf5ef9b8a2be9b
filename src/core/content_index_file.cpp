/*
 * Writes the content index as a single file and serves lookups from a read-only mapping of it.
 * writeContentIndex merges the posting sources trigram by trigram, passes the sections through a
 * buffering and summing writer, fills in the header last and renames the temporary file into
 * place. open checks the header, section bounds, checksum and tables before handing out an object,
 * and the lookups rely on those checks without repeating them. Both tables are searched by
 * halving, so they must ascend, and a FileId is a file's position in path order. postingSource
 * feeds an existing index's lists into a later write, with ids dropped or renumbered.
 */
#include "core/content_index_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <queue>

#include "core/write_all.h"

namespace lintrove {
namespace {

// Layout, every number in the machine's own byte order (checked by
// kByteOrder), every section starting on a multiple of 8:
//   header    kHeaderSize bytes, below
//   roots     u32 count, then per root a u32 length and its bytes
//   postings  per trigram its ids, as posting_list.h encodes them
//   trigrams  per trigram {u32 trigram, u32 count, u64 offset into postings}, ascending
//   files     per file {u64 path offset, u32 path length, u32 kind, stamp: u64 device,
//             u64 inode, u64 size, i64 modified ns, i64 changed ns}, in path order
//   paths     the paths end to end
// The checksum covers every byte after the header.
constexpr char kMagic[8] = {'L', 'T', 'R', 'V', 'C', 'I', 'D', 'X'};
constexpr std::uint32_t kFormatVersion = 1;
// On a machine of the opposite byte order this reads as 0x04030201, so open refuses the file
// instead of misreading its numbers.
constexpr std::uint32_t kByteOrder = 0x01020304;
// The fields of Header take 112 bytes; the remaining 16 are written as zeros.
constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kFileEntrySize = 56;
constexpr std::size_t kDirEntrySize = 16;

// Copied to and from the file as raw bytes, so the order and width of the fields are the format
// itself. Changing them calls for a new kFormatVersion.
struct Header {
  char magic[8];
  std::uint32_t version;
  std::uint32_t byteOrder;
  std::uint64_t totalSize;
  std::uint64_t checksum;
  std::uint64_t fileCount;
  std::uint64_t trigramCount;
  std::uint64_t rootsOffset;
  std::uint64_t rootsSize;
  std::uint64_t postingsOffset;
  std::uint64_t postingsSize;
  std::uint64_t dirOffset;
  std::uint64_t filesOffset;
  std::uint64_t pathsOffset;
  std::uint64_t pathsSize;
};
static_assert(sizeof(Header) <= kHeaderSize);
static_assert(sizeof(FileTable::Entry) == kFileEntrySize);

// The fields fill 16 bytes without padding, and the trigram comes first: dirEntry and trigramAt
// read just those four bytes.
struct DirEntry {
  std::uint32_t trigram;
  std::uint32_t count;
  std::uint64_t offset;
};
static_assert(sizeof(DirEntry) == kDirEntrySize);

// Copying works at any alignment, which the root lengths need after a root of odd length. Nothing
// is checked here; the caller must know that the bytes lie inside the data.
template <typename T>
T readAt(const char* data, std::uint64_t offset) {
  T value;
  std::memcpy(&value, data + offset, sizeof(T));
  return value;
}

// A 64-bit checksum of the bytes, eight at a time. Written here because the
// core has no hash of its own; it must tell a damaged or cut file, not an
// attacker's, and run at memory speed on indexes of hundreds of megabytes.
class Checksum {
 public:
  // The sum does not depend on how the bytes are split into calls, which matters because the
  // writer adds them in pieces and open in one go. Up to 7 bytes wait in `pending_`: after 3
  // bytes, adding 10 completes one word with the first 5 and leaves 5 waiting.
  void add(std::string_view bytes) {
    std::size_t at = 0;
    if (pendingSize_ > 0) {
      const std::size_t take = std::min(bytes.size(), 8 - pendingSize_);
      std::memcpy(pending_ + pendingSize_, bytes.data(), take);
      pendingSize_ += take;
      at = take;
      // The input is used up here; going on would overwrite the waiting bytes.
      if (pendingSize_ < 8) return;
      mix(readAt<std::uint64_t>(pending_, 0));
      pendingSize_ = 0;
    }
    for (; at + 8 <= bytes.size(); at += 8) mix(readAt<std::uint64_t>(bytes.data(), at));
    std::memcpy(pending_, bytes.data() + at, bytes.size() - at);
    pendingSize_ = bytes.size() - at;
  }
  // Finishes on a copy, so the running sum can still be added to.
  std::uint64_t value() const {
    Checksum last = *this;
    std::uint64_t tail = 0;
    std::memcpy(&tail, pending_, pendingSize_);
    // Mixing in the number of waiting bytes sets a tail of 3 bytes apart from the same tail
    // followed by a zero byte.
    last.mix(tail ^ (std::uint64_t{pendingSize_} << 56));
    return last.state_;
  }

 private:
  // Multiplying by an odd number and folding in the shifted state can both be undone, so a change
  // confined to one word cannot leave the sum the same.
  void mix(std::uint64_t word) {
    state_ = (state_ ^ word) * 0x9E3779B97F4A7C15ULL;
    state_ ^= state_ >> 29;
  }
  std::uint64_t state_ = 0x243F6A8885A308D3ULL;
  char pending_[8] = {};
  std::size_t pendingSize_ = 0;
};

// Writes sequentially through a buffer, summing what follows the header.
class IndexWriter {
 public:
  explicit IndexWriter(int fd) : fd_(fd) {}

  // Whether bytes are summed is decided per call by where it starts, so the header's space must be
  // written as one block of exactly kHeaderSize.
  void write(std::string_view bytes) {
    if (offset_ >= kHeaderSize) checksum_.add(bytes);
    offset_ += bytes.size();
    buffer_ += bytes;
    if (buffer_.size() >= kBufferSize) flush();
  }
  template <typename T>
  void writeValue(const T& value) {
    write(std::string_view(reinterpret_cast<const char*>(&value), sizeof(T)));
  }
  // At offset 133 this adds 3 zeros to reach 136. The padding is summed like other bytes.
  void align() {
    static constexpr char kZeros[8] = {};
    if (offset_ % 8 != 0) write(std::string_view(kZeros, 8 - offset_ % 8));
  }
  // A failure is remembered, not returned, and later writes carry on; the caller asks failed()
  // after its last flush.
  void flush() {
    if (!buffer_.empty() && !writeAll(fd_, buffer_)) failed_ = true;
    buffer_.clear();
  }
  // Counts bytes still in the buffer, so it is the position in the finished file.
  std::uint64_t offset() const { return offset_; }
  std::uint64_t checksum() const { return checksum_.value(); }
  bool failed() const { return failed_; }

 private:
  static constexpr std::size_t kBufferSize = 1 << 20;
  int fd_;
  std::string buffer_;
  std::uint64_t offset_ = 0;
  Checksum checksum_;
  bool failed_ = false;
};

// Merges the sources' lists trigram by trigram.
class MergedSources {
 public:
  // Loads the first list of each source. The vector is held by reference and must outlive this
  // object.
  explicit MergedSources(const std::vector<std::unique_ptr<PostingSource>>& sources)
      : sources_(sources), heads_(sources.size()) {
    for (std::size_t i = 0; i < sources_.size(); ++i) advance(i);
  }

  // If one source gives {1, 4} for a trigram and another {2, 9}, the joined run 1, 4, 2, 9 is
  // merged into 1, 2, 4, 9 because 2 is below 4. Two sources must not give the same id for one
  // trigram, as it would stay in twice.
  bool next(Trigram& trigram, std::vector<FileId>& ids) {
    if (order_.empty()) return false;
    trigram = order_.top().first;
    ids.clear();
    // Each source's ids ascend; the batches of one build follow one another,
    // so their runs mostly just line up.
    while (!order_.empty() && order_.top().first == trigram) {
      const std::size_t source = order_.top().second;
      // Popped before advance, which queues this source's following trigram; a source thus has at
      // most one head waiting.
      order_.pop();
      const std::size_t had = ids.size();
      ids.insert(ids.end(), heads_[source].begin(), heads_[source].end());
      if (had > 0 && had < ids.size() && ids[had] < ids[had - 1]) {
        std::inplace_merge(ids.begin(), ids.begin() + had, ids.end());
      }
      advance(source);
    }
    return true;
  }

 private:
  // A source that returns false leaves the queue for good, whether it ended or is damaged, so
  // damage must be asked for after the merge.
  void advance(std::size_t source) {
    heads_[source].clear();
    Trigram trigram;
    if (sources_[source]->next(trigram, heads_[source])) order_.push({trigram, source});
  }

  using Head = std::pair<Trigram, std::size_t>;
  const std::vector<std::unique_ptr<PostingSource>>& sources_;
  std::vector<std::vector<FileId>> heads_;
  // Smallest trigram first, and among equals the lowest source number, so lists are joined in the
  // order the sources were given.
  std::priority_queue<Head, std::vector<Head>, std::greater<Head>> order_;
};

}  // namespace

// The new id is the entry's position. Paths must be added in strictly ascending order, or open
// will refuse the written file. Offsets are stored instead of views because `paths_` may move as
// it grows.
void FileTable::add(std::string_view path, IndexedKind kind, const FileStamp& stamp) {
  Entry entry;
  entry.pathOffset = paths_.size();
  entry.pathLength = static_cast<std::uint32_t>(path.size());
  entry.kind = static_cast<std::uint32_t>(kind);
  entry.stamp = stamp;
  paths_ += path;
  entries_.push_back(entry);
}

void FileTable::set(FileId id, IndexedKind kind, const FileStamp& stamp) {
  entries_[id].kind = static_cast<std::uint32_t>(kind);
  entries_[id].stamp = stamp;
}

// The view points into `paths_`, so a later add may leave it dangling.
std::string_view FileTable::pathOf(FileId id) const {
  return std::string_view(paths_).substr(entries_[id].pathOffset, entries_[id].pathLength);
}

// Returns nothing on success, otherwise kWriteStopped or a message. Whatever stood at `path` stays
// in place until the rename at the end.
std::optional<std::string> writeContentIndex(
    const std::string& path, const ContentIndexFacts& facts, const FileTable& files,
    const std::vector<std::unique_ptr<PostingSource>>& sources, std::stop_token stop) {
  // Made beside the target because rename cannot cross file systems.
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return "cannot create " + temporary + ": " + std::strerror(errno);
  ::fchmod(fd, 0600);

  Header header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.version = kFormatVersion;
  header.byteOrder = kByteOrder;
  header.fileCount = files.size();

  IndexWriter out(fd);
  // Holds the header's place with zeros, since its offsets, sizes and checksum are known only
  // after the sections are written.
  out.write(std::string(kHeaderSize, '\0'));
  header.rootsOffset = out.offset();
  out.writeValue(static_cast<std::uint32_t>(facts.roots.size()));
  for (const std::string& root : facts.roots) {
    out.writeValue(static_cast<std::uint32_t>(root.size()));
    out.write(root);
  }
  header.rootsSize = out.offset() - header.rootsOffset;
  out.align();

  header.postingsOffset = out.offset();
  std::vector<DirEntry> dir;
  {
    MergedSources merged(sources);
    Trigram trigram;
    std::vector<FileId> ids;
    std::string encoded;
    while (merged.next(trigram, ids)) {
      if (stop.stop_requested()) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return std::string(kWriteStopped);
      }
      encoded.clear();
      encodePostings(ids, encoded);
      // The list's offset must be taken before it is written, and counts from the start of the
      // postings.
      dir.push_back(
          {trigram, static_cast<std::uint32_t>(ids.size()), out.offset() - header.postingsOffset});
      out.write(encoded);
    }
  }
  // A damaged source stops early and looks like one that ended, so without this test an index
  // lacking trigrams would be put in place as complete.
  const bool sourceDamaged = std::any_of(sources.begin(), sources.end(),
                                         [](const auto& source) { return source->damaged(); });
  // Taken before the padding: the last list ends at this size, and postingsAt refuses spare bytes.
  header.postingsSize = out.offset() - header.postingsOffset;
  header.trigramCount = dir.size();
  out.align();

  header.dirOffset = out.offset();
  out.write(
      std::string_view(reinterpret_cast<const char*>(dir.data()), dir.size() * sizeof(DirEntry)));
  // No padding is needed here: entries of 16 bytes from an aligned start end on a multiple of 8,
  // as do the 56-byte file entries that follow.
  header.filesOffset = out.offset();
  out.write(std::string_view(reinterpret_cast<const char*>(files.entries().data()),
                             files.size() * sizeof(FileTable::Entry)));
  header.pathsOffset = out.offset();
  out.write(files.paths());
  header.pathsSize = files.paths().size();
  out.align();
  // Includes the closing padding, because open compares it with the size of the file. Size and
  // checksum cover buffered bytes as well, so both can be read before the flush.
  header.totalSize = out.offset();
  header.checksum = out.checksum();
  out.flush();

  bool failed = out.failed();
  if (sourceDamaged) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return "cannot write " + path + ": the index it was merged from is damaged";
  }
  if (!failed) {
    std::string headerBytes(kHeaderSize, '\0');
    std::memcpy(headerBytes.data(), &header, sizeof header);
    // Written at position 0 once the sections are out. Until then the file begins with zeros,
    // which open would not take for an index.
    failed = ::pwrite(fd, headerBytes.data(), headerBytes.size(), 0) !=
             static_cast<ssize_t>(headerBytes.size());
  }
  // Kept because close may change errno; a failing rename sets it afresh.
  const int savedErrno = errno;
  ::close(fd);
  // After a failed write the rename is not tried. Rename replaces the target in one step, and a
  // process that has the old index mapped keeps reading the old file.
  if (failed || ::rename(temporary.c_str(), path.c_str()) != 0) {
    const std::string why = std::strerror(failed ? savedErrno : errno);
    ::unlink(temporary.c_str());
    return "cannot write " + path + ": " + why;
  }
  return std::nullopt;
}

// Each null return sets `why` to the end of a sentence about the index, such as "it is cut short";
// on success it is left as it was.
std::unique_ptr<ContentIndexFile> ContentIndexFile::open(const std::string& path,
                                                         std::string& why) {
  // O_NOFOLLOW refuses a symbolic link as the last part of the path, and O_NONBLOCK keeps the call
  // from waiting on a named pipe. The checks below use the descriptor, so they concern the very
  // file that is mapped.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why =
        errno == ENOENT ? "there is none" : std::string("cannot open it: ") + std::strerror(errno);
    return nullptr;
  }
  struct stat info {};
  const bool statted = ::fstat(fd, &info) == 0;
  if (!statted || !S_ISREG(info.st_mode)) {
    ::close(fd);
    why = "it is not a regular file";
    return nullptr;
  }
  // Another user's index could name files this user cannot see, or lie about them.
  if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
    ::close(fd);
    why = "it is not private to this user";
    return nullptr;
  }
  // Comes before the mapping, since the header is read from it without a further size check.
  if (static_cast<std::uint64_t>(info.st_size) < kHeaderSize) {
    ::close(fd);
    why = "it is cut short";
    return nullptr;
  }
  const std::size_t size = static_cast<std::size_t>(info.st_size);
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (mapped == MAP_FAILED) {
    why = std::string("cannot map it: ") + std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<ContentIndexFile> file(new ContentIndexFile());
  // From here on the destructor unmaps, so the early returns below need no cleanup.
  file->data_ = static_cast<const char*>(mapped);
  file->size_ = size;

  const Header header = readAt<Header>(file->data_, 0);
  if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.byteOrder != kByteOrder) {
    why = "it is not a content index";
    return nullptr;
  }
  if (header.version != kFormatVersion) {
    why = "its format is version " + std::to_string(header.version) + ", not " +
          std::to_string(kFormatVersion);
    return nullptr;
  }
  // Subtracts instead of adding because a sum could wrap. With size 1000, offset 200 and length
  // 2^64 - 100, the sum would wrap to 100 and seem to fit, whereas the length is plainly more than
  // the 800 bytes left.
  const auto inside = [size](std::uint64_t offset, std::uint64_t length) {
    return offset >= kHeaderSize && offset <= size && length <= size - offset;
  };
  // The order matters: both counts are limited before they are multiplied by an entry size, so the
  // products cannot overflow. Trigrams have 24 bits, hence at most 2^24 entries.
  const bool sectionsFit =
      header.totalSize == size && inside(header.rootsOffset, header.rootsSize) &&
      inside(header.postingsOffset, header.postingsSize) && header.trigramCount <= (1u << 24) &&
      inside(header.dirOffset, header.trigramCount * kDirEntrySize) &&
      header.fileCount < UINT32_MAX &&
      inside(header.filesOffset, header.fileCount * kFileEntrySize) &&
      inside(header.pathsOffset, header.pathsSize) && header.dirOffset % 8 == 0 &&
      header.filesOffset % 8 == 0;
  if (!sectionsFit) {
    why = "it is cut short or damaged";
    return nullptr;
  }
  Checksum checksum;
  checksum.add(std::string_view(file->data_ + kHeaderSize, size - kHeaderSize));
  if (checksum.value() != header.checksum) {
    why = "its checksum does not match";
    return nullptr;
  }
  file->fileCount_ = header.fileCount;
  file->trigramCount_ = header.trigramCount;
  file->filesOffset_ = header.filesOffset;
  file->pathsOffset_ = header.pathsOffset;
  file->pathsSize_ = header.pathsSize;
  file->dirOffset_ = header.dirOffset;
  file->postingsOffset_ = header.postingsOffset;
  file->postingsSize_ = header.postingsSize;

  // What the checksum vouches for is still checked before it is used: a
  // fault in a writer must not become a read out of bounds.
  std::uint64_t at = header.rootsOffset;
  const std::uint64_t rootsEnd = header.rootsOffset + header.rootsSize;
  bool valid = at + 4 <= rootsEnd;
  std::uint32_t roots = valid ? readAt<std::uint32_t>(file->data_, at) : 0;
  at += 4;
  for (std::uint32_t i = 0; valid && i < roots; ++i) {
    valid = at + 4 <= rootsEnd;
    if (!valid) break;
    const std::uint32_t length = readAt<std::uint32_t>(file->data_, at);
    at += 4;
    // `at` is not past `rootsEnd` here, so the subtraction cannot wrap. A length that is too large
    // ends the loop before anything is read at the new position.
    valid = length <= rootsEnd - at;
    if (valid) file->facts_.roots.emplace_back(file->data_ + at, length);
    at += length;
  }
  std::string_view previousPath;
  for (std::size_t id = 0; valid && id < file->fileCount_; ++id) {
    const auto entry =
        readAt<FileTable::Entry>(file->data_, file->filesOffset_ + id * kFileEntrySize);
    // kindOf casts the stored number and pathOf slices by the stored offset and length, both
    // without looking, so they are checked here once.
    valid = entry.kind <= static_cast<std::uint32_t>(IndexedKind::Skipped) &&
            entry.pathOffset <= file->pathsSize_ &&
            entry.pathLength <= file->pathsSize_ - entry.pathOffset;
    if (!valid) break;
    const std::string_view path = file->pathOf(static_cast<FileId>(id));
    // Strictly ascending order is what the binary searches need, and it rules out a path stored
    // twice.
    valid = id == 0 || previousPath < path;
    previousPath = path;
  }
  std::uint64_t previousOffset = 0;
  for (std::size_t i = 0; valid && i < file->trigramCount_; ++i) {
    const auto entry = readAt<DirEntry>(file->data_, file->dirOffset_ + i * kDirEntrySize);
    const Trigram previous =
        i == 0 ? 0
               : readAt<DirEntry>(file->data_, file->dirOffset_ + (i - 1) * kDirEntrySize).trigram;
    // Offsets that do not fall and stay within the section let postingsAt subtract neighbouring
    // ones without wrapping.
    valid = entry.trigram < (1u << 24) && (i == 0 || entry.trigram > previous) &&
            entry.offset >= previousOffset && entry.offset <= file->postingsSize_ &&
            entry.count <= file->fileCount_;
    previousOffset = entry.offset;
  }
  if (!valid) {
    why = "it is damaged";
    return nullptr;
  }
  // The checks above read every page; left mapped in, the whole index would
  // count as this process's memory for as long as it runs. Dropped, a query
  // faults in only the postings it reads, from the page cache while it holds them.
  ::madvise(const_cast<char*>(file->data_), size, MADV_DONTNEED);
  return file;
}

// Also runs when open gives up after mapping. Views from pathOf point into the mapping and must
// not be used afterwards.
ContentIndexFile::~ContentIndexFile() {
  if (data_ != nullptr) ::munmap(const_cast<char*>(data_), size_);
}

std::string_view ContentIndexFile::bytes(std::uint64_t offset, std::uint64_t size) const {
  return std::string_view(data_ + offset, size);
}

// Returns a view into the mapping, without a copy. The id must be below the file count, which is
// not checked.
std::string_view ContentIndexFile::pathOf(FileId id) const {
  const auto entry = readAt<FileTable::Entry>(data_, filesOffset_ + id * kFileEntrySize);
  return bytes(pathsOffset_ + entry.pathOffset, entry.pathLength);
}

IndexedKind ContentIndexFile::kindOf(FileId id) const {
  return static_cast<IndexedKind>(
      readAt<FileTable::Entry>(data_, filesOffset_ + id * kFileEntrySize).kind);
}

FileStamp ContentIndexFile::stampOf(FileId id) const {
  return readAt<FileTable::Entry>(data_, filesOffset_ + id * kFileEntrySize).stamp;
}

// A string sorts before its own extensions, so the path, if present, is the first of those that
// start with it.
std::optional<FileId> ContentIndexFile::find(std::string_view path) const {
  const auto [first, last] = idsStartingWith(path);
  if (first < last && pathOf(first) == path) return first;
  return std::nullopt;
}

// Two binary searches give a half-open range: the first path not below the prefix, then the first
// after it that lacks the prefix. With /a/x, /b/1, /b/2 and /c, the prefix "/b/" gives {1, 3}. If
// nothing matches, both ends are equal.
std::pair<FileId, FileId> ContentIndexFile::idsStartingWith(std::string_view prefix) const {
  FileId low = 0;
  FileId high = static_cast<FileId>(fileCount_);
  while (low < high) {
    const FileId middle = low + (high - low) / 2;
    if (pathOf(middle) < prefix) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  const FileId first = low;
  high = static_cast<FileId>(fileCount_);
  while (low < high) {
    const FileId middle = low + (high - low) / 2;
    if (pathOf(middle).starts_with(prefix)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return {first, low};
}

std::optional<std::size_t> ContentIndexFile::dirEntry(Trigram trigram) const {
  std::size_t low = 0;
  std::size_t high = trigramCount_;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    const Trigram at = readAt<std::uint32_t>(data_, dirOffset_ + middle * kDirEntrySize);
    if (at < trigram) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  // `low` equals the count when the trigram is above those stored, so the bound is tested before
  // reading.
  if (low < trigramCount_ &&
      readAt<std::uint32_t>(data_, dirOffset_ + low * kDirEntrySize) == trigram) {
    return low;
  }
  return std::nullopt;
}

// An absent trigram counts 0, which puts it first when a query orders its lists by length.
std::uint32_t ContentIndexFile::postingCount(Trigram trigram) const {
  const std::optional<std::size_t> entry = dirEntry(trigram);
  return entry ? readAt<DirEntry>(data_, dirOffset_ + *entry * kDirEntrySize).count : 0;
}

// An absent trigram is a success that adds nothing; false means that a stored list could not be
// decoded.
bool ContentIndexFile::postings(Trigram trigram, std::vector<FileId>& out) const {
  const std::optional<std::size_t> index = dirEntry(trigram);
  return !index || postingsAt(*index, out);
}

// A list's length is not stored: it ends where the next one begins, or at the end of the section
// for the last. Offsets 40 and 52 give 12 bytes.
bool ContentIndexFile::postingsAt(std::size_t index, std::vector<FileId>& out) const {
  const auto entry = readAt<DirEntry>(data_, dirOffset_ + index * kDirEntrySize);
  const std::uint64_t end =
      index + 1 < trigramCount_
          ? readAt<DirEntry>(data_, dirOffset_ + (index + 1) * kDirEntrySize).offset
          : postingsSize_;
  const std::string_view encoded = bytes(postingsOffset_ + entry.offset, end - entry.offset);
  const std::optional<std::size_t> used =
      decodePostings(encoded, entry.count, static_cast<FileId>(fileCount_), out);
  // The stated count of ids must use up exactly the list's bytes; anything left over is taken as
  // damage.
  return used && *used == encoded.size();
}

Trigram ContentIndexFile::trigramAt(std::size_t index) const {
  return readAt<std::uint32_t>(data_, dirOffset_ + index * kDirEntrySize);
}

namespace {

// An index's lists in order, each id passed through `keep`.
class FilePostingSource : public PostingSource {
 public:
  // `keep` returns the id to use in the new index, or nothing to drop the file. It must preserve
  // ascending order, which the merge relies on.
  FilePostingSource(const ContentIndexFile& file, std::function<std::optional<FileId>(FileId)> keep)
      : file_(file), keep_(std::move(keep)) {}

  // Skips lists whose ids were all dropped, so the merge sees no trigram without files. Ids are
  // appended to what the caller already has in `ids`.
  bool next(Trigram& trigram, std::vector<FileId>& ids) override {
    while (at_ < file_.trigramCount()) {
      scratch_.clear();
      trigram = file_.trigramAt(at_);
      if (!file_.postingsAt(at_++, scratch_)) {
        // Returning false looks like the end of the lists; damaged() tells the two apart.
        damaged_ = true;
        return false;
      }
      const std::size_t had = ids.size();
      for (const FileId id : scratch_) {
        if (const std::optional<FileId> kept = keep_(id)) ids.push_back(*kept);
      }
      if (ids.size() > had) return true;
    }
    return false;
  }
  bool damaged() const override { return damaged_; }

 private:
  const ContentIndexFile& file_;
  std::function<std::optional<FileId>(FileId)> keep_;
  std::size_t at_ = 0;
  // Kept between calls so that its memory is reused from list to list.
  std::vector<FileId> scratch_;
  bool damaged_ = false;
};

}  // namespace

// The source refers to this index without owning it, so the index must stay alive until the merge
// is done.
std::unique_ptr<PostingSource> ContentIndexFile::postingSource(
    std::function<std::optional<FileId>(FileId)> keep) const {
  return std::make_unique<FilePostingSource>(*this, std::move(keep));
}

}  // namespace lintrove
