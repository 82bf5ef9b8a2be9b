#include "core/case_fold.h"

#include <unicode/uchar.h>
#include <unicode/uset.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "core/unicode_text.h"

namespace lintrove {
namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr std::size_t kPageBits = 8;
constexpr std::size_t kPageSize = std::size_t{1} << kPageBits;
constexpr std::size_t kPages = (kLastCodePoint >> kPageBits) + 1;

// The representative of every character, a page of 256 at a time; a page in
// which every character stands for itself is left out.
class FoldTable {
 public:
  FoldTable() {
    std::unordered_map<char32_t, char32_t> parent;
    const auto find = [&parent](char32_t c) {
      auto found = parent.find(c);
      while (found != parent.end() && found->second != c) {
        c = found->second;
        found = parent.find(c);
      }
      return c;
    };
    const auto join = [&](char32_t a, char32_t b) {
      parent.try_emplace(a, a);
      parent.try_emplace(b, b);
      a = find(a);
      b = find(b);
      if (a != b) parent[std::max(a, b)] = std::min(a, b);
    };
    for (const char32_t c : casedCharacters()) {
      const UChar32 u = static_cast<UChar32>(c);
      for (const UChar32 mapped :
           {u_tolower(u), u_toupper(u), u_totitle(u), u_foldCase(u, U_FOLD_CASE_DEFAULT),
            u_foldCase(u, U_FOLD_CASE_EXCLUDE_SPECIAL_I)}) {
        if (mapped != u) join(c, static_cast<char32_t>(mapped));
      }
    }
    // Each class is named by the folded form of its smallest member (so ASCII
    // letters fold to lower case), or that member itself where folding leaves
    // the class.
    std::unordered_map<char32_t, char32_t> nameOfRoot;
    for (const auto& [c, ignored] : parent) {
      const char32_t root = find(c);
      if (nameOfRoot.contains(root)) continue;
      const char32_t folded =
          static_cast<char32_t>(u_foldCase(static_cast<UChar32>(root), U_FOLD_CASE_DEFAULT));
      nameOfRoot[root] = parent.contains(folded) && find(folded) == root ? folded : root;
    }
    for (const auto& [c, ignored] : parent) {
      const char32_t name = nameOfRoot[find(c)];
      if (name == c) continue;
      std::unique_ptr<char32_t[]>& page = pages_[c >> kPageBits];
      if (!page) {
        page = std::make_unique<char32_t[]>(kPageSize);
        std::iota(page.get(), page.get() + kPageSize, (c >> kPageBits) << kPageBits);
      }
      page[c & (kPageSize - 1)] = name;
    }
  }

  char32_t fold(char32_t c) const {
    if (c > kLastCodePoint) return c;
    const std::unique_ptr<char32_t[]>& page = pages_[c >> kPageBits];
    return page ? page[c & (kPageSize - 1)] : c;
  }

 private:
  // Every character that some case mapping changes; the characters they map
  // to are reached through them.
  static std::vector<char32_t> casedCharacters() {
    UErrorCode status = U_ZERO_ERROR;
    static constexpr UChar kPattern[] = u"[[:Changes_When_Casemapped:][:Changes_When_Casefolded:]]";
    USet* set = uset_openPattern(kPattern, -1, &status);
    std::vector<char32_t> characters;
    if (U_FAILURE(status)) return characters;
    const int32_t ranges = uset_getRangeCount(set);
    for (int32_t i = 0; i < ranges; ++i) {
      UChar32 start = 0;
      UChar32 end = 0;
      uset_getItem(set, i, &start, &end, nullptr, 0, &status);
      for (UChar32 c = start; c <= end; ++c) characters.push_back(static_cast<char32_t>(c));
    }
    uset_close(set);
    return characters;
  }

  std::array<std::unique_ptr<char32_t[]>, kPages> pages_;
};

// The character as UTF-8 at `to`; returns the end. (The Kelvin sign folds to
// an ASCII k.)
char* writeUtf8(char* to, char32_t c) {
  if (c < 0x80) {
    *to++ = static_cast<char>(c);
    return to;
  }
  if (c < 0x800) {
    *to++ = static_cast<char>(0xC0 | (c >> 6));
  } else if (c < 0x10000) {
    *to++ = static_cast<char>(0xE0 | (c >> 12));
    *to++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  } else {
    *to++ = static_cast<char>(0xF0 | (c >> 18));
    *to++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *to++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  *to++ = static_cast<char>(0x80 | (c & 0x3F));
  return to;
}

const FoldTable& foldTable() {
  static const FoldTable table;
  return table;
}

}  // namespace

char32_t foldedCodePoint(char32_t codePoint) { return foldTable().fold(codePoint); }

void appendFolded(std::string_view text, std::string& out) {
  const FoldTable& table = foldTable();
  // Folding keeps ASCII to one byte and makes no other character more than
  // half as long again (Ⱥ, two bytes, folds to ⱥ, three), so the room is
  // known up front and written through a pointer.
  const std::size_t had = out.size();
  out.resize(had + text.size() * 2 + 4);
  char* to = out.data() + had;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t at = 0;
  while (at < text.size()) {
    const unsigned char byte = bytes[at];
    if (byte < 0x80) {
      // The ASCII letters' classes are named by their lower-case letter.
      *to++ = static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
      ++at;
      continue;
    }
    const DecodedRune rune = decodeUtf8(text, at);
    if (rune.valid) {
      const char32_t folded = table.fold(rune.codePoint);
      if (folded == rune.codePoint) {
        std::memcpy(to, bytes + at, rune.length);
        to += rune.length;
      } else {
        to = writeUtf8(to, folded);
      }
    } else {
      *to++ = static_cast<char>(byte);
    }
    at += rune.length;
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
}

}  // namespace lintrove
