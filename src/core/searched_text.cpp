#include "core/searched_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/unicode_text.h"

namespace lintrove {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

FileStamp stampOf(const struct stat& info) {
  FileStamp stamp;
  stamp.device = static_cast<std::uint64_t>(info.st_dev);
  stamp.inode = static_cast<std::uint64_t>(info.st_ino);
  stamp.size = static_cast<std::uint64_t>(info.st_size);
  stamp.modifiedNs = std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec;
  stamp.changedNs = std::int64_t{info.st_ctim.tv_sec} * 1'000'000'000 + info.st_ctim.tv_nsec;
  return stamp;
}

// Appends up to `most` bytes from `fd`; returns false on a read error.
bool readMore(int fd, std::string& out, std::size_t most) {
  const std::size_t had = out.size();
  out.resize(had + most);
  std::size_t got = 0;
  while (got < most) {
    const ssize_t n = ::read(fd, out.data() + had + got, most - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      out.resize(had);
      return false;
    }
  }
  out.resize(had + got);
  return true;
}

// UTF-16 after its byte-order mark to UTF-8; std::nullopt where the tool
// would put a replacement character.
std::optional<std::string> utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(bytes.size());
  const auto unit = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (char32_t{a} << 8 | b) : (char32_t{b} << 8 | a);
  };
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    const char32_t first = unit(i);
    if (first >= 0xDC00 && first <= 0xDFFF) return std::nullopt;
    if (first < 0xD800 || first > 0xDBFF) {
      appendUtf8(out, first);
      continue;
    }
    if (i + 2 >= bytes.size()) return std::nullopt;
    const char32_t second = unit(i + 2);
    if (second < 0xDC00 || second > 0xDFFF) return std::nullopt;
    appendUtf8(out, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
    i += 2;
  }
  return out;
}

void cutAtNul(SearchedText& searched) {
  const std::size_t nul = searched.text.find('\0');
  if (nul == std::string::npos) return;
  searched.text.resize(nul);
  searched.binary = true;
}

}  // namespace

std::optional<FileStamp> currentStamp(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return stampOf(info);
}

SearchedText readSearchedText(const std::string& path, std::size_t limit) {
  SearchedText searched;
  // O_NONBLOCK keeps a FIFO that took the file's place from stalling the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    searched.kind =
        errno == ELOOP ? SearchedText::Kind::NotRegular : SearchedText::Kind::Unreadable;
    return searched;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    ::close(fd);
    return searched;
  }
  searched.stamp = stampOf(info);
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    searched.kind = SearchedText::Kind::NotRegular;
    return searched;
  }

  searched.kind = SearchedText::Kind::Text;
  bool failed = !readMore(fd, searched.text, kChunk);
  const std::string_view start(searched.text);
  const bool littleEndian16 = start.starts_with("\xFF\xFE");
  const bool bigEndian16 = start.starts_with("\xFE\xFF");
  if (!failed && (littleEndian16 || bigEndian16)) {
    // Twice the limit of UTF-16 is at least the limit of UTF-8 for ASCII text.
    while (!failed && searched.text.size() <= 2 * limit + 2) {
      const std::size_t had = searched.text.size();
      failed = !readMore(fd, searched.text, kChunk);
      if (searched.text.size() == had) break;
    }
    if (!failed) {
      if (searched.text.size() > 2 * limit + 2) {
        searched.kind = SearchedText::Kind::TooLarge;
      } else if (auto decoded =
                     utf16ToUtf8(std::string_view(searched.text).substr(2), bigEndian16)) {
        searched.text = std::move(*decoded);
        cutAtNul(searched);
        if (searched.text.size() > limit) searched.kind = SearchedText::Kind::TooLarge;
      } else {
        searched.kind = SearchedText::Kind::Undecodable;
      }
    }
  } else {
    cutAtNul(searched);
    while (!failed && !searched.binary && searched.text.size() <= limit) {
      const std::size_t had = searched.text.size();
      failed = !readMore(fd, searched.text, kChunk);
      if (searched.text.size() == had) break;
      const std::size_t nul = searched.text.find('\0', had);
      if (nul != std::string::npos) {
        searched.text.resize(nul);
        searched.binary = true;
      }
    }
    if (searched.text.size() > limit) searched.kind = SearchedText::Kind::TooLarge;
  }
  ::close(fd);
  if (failed) searched.kind = SearchedText::Kind::Unreadable;
  if (searched.kind != SearchedText::Kind::Text) searched.text.clear();
  return searched;
}

}  // namespace lintrove
