#include "core/posting_list.h"

#include <algorithm>

namespace lintrove {
namespace {

void appendVarint(std::uint32_t value, std::string& out) {
  while (value >= 0x80) {
    out += static_cast<char>((value & 0x7F) | 0x80);
    value >>= 7;
  }
  out += static_cast<char>(value);
}

}  // namespace

void encodePostings(const std::vector<FileId>& ids, std::string& out) {
  FileId previous = 0;
  bool first = true;
  for (const FileId id : ids) {
    appendVarint(first ? id : id - previous, out);
    previous = id;
    first = false;
  }
}

std::optional<std::size_t> decodePostings(std::string_view encoded, std::uint32_t count,
                                          FileId idLimit, std::vector<FileId>& out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(encoded.data());
  std::size_t at = 0;
  std::uint64_t id = 0;
  const std::size_t had = out.size();
  out.reserve(had + count);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
      if (at >= encoded.size() || shift > 28) {
        out.resize(had);
        return std::nullopt;
      }
      const unsigned char byte = bytes[at++];
      value |= std::uint64_t{byte & 0x7Fu} << shift;
      if ((byte & 0x80) == 0) break;
    }
    // After the first, every id is above the one before it.
    if (i > 0 && value == 0) {
      out.resize(had);
      return std::nullopt;
    }
    id = i == 0 ? value : id + value;
    if (id >= idLimit) {
      out.resize(had);
      return std::nullopt;
    }
    out.push_back(static_cast<FileId>(id));
  }
  return at;
}

void intersectInto(std::vector<FileId>& ids, const std::vector<FileId>& other) {
  auto kept = ids.begin();
  auto theirs = other.begin();
  for (auto mine = ids.begin(); mine != ids.end() && theirs != other.end(); ++mine) {
    theirs = std::lower_bound(theirs, other.end(), *mine);
    if (theirs != other.end() && *theirs == *mine) *kept++ = *mine;
  }
  ids.erase(kept, ids.end());
}

}  // namespace lintrove
