#include "core/text_fold.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "core/unicode_text.h"

namespace lintrove {
namespace {

// The combining diacritical marks: the accents that canonical decomposition
// splits off Latin, Greek and Cyrillic letters.
bool isDroppedMark(UChar32 c) { return c >= 0x0300 && c <= 0x036F; }

// Letters that no decomposition relates to their plain form, already folded.
std::string_view plainFormOf(UChar32 c) {
  switch (c) {
    case 0x00E6:
      return "ae";  // æ
    case 0x00F0:
      return "d";  // ð
    case 0x00F8:
      return "o";  // ø
    case 0x0111:
      return "d";  // đ
    case 0x0127:
      return "h";  // ħ
    case 0x0131:
      return "i";  // ı
    case 0x0142:
      return "l";  // ł
    case 0x0153:
      return "oe";  // œ
    case 0x0167:
      return "t";  // ŧ
    case 0x0180:
      return "b";  // ƀ
    case 0x01B6:
      return "z";  // ƶ
    case 0x01E5:
      return "g";  // ǥ
    case 0x0268:
      return "i";  // ɨ
    default:
      return {};
  }
}

const icu::Normalizer2* canonicalDecomposition() {
  static const icu::Normalizer2* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    return U_SUCCESS(status) ? nfd : nullptr;
  }();
  return instance;
}

// One case-folded character without its accents.
void appendWithoutAccents(UChar32 c, std::string& out) {
  if (const std::string_view plain = plainFormOf(c); !plain.empty()) {
    out.append(plain);
    return;
  }
  icu::UnicodeString decomposed;
  const icu::Normalizer2* nfd = canonicalDecomposition();
  bool dropsMark = false;
  if (nfd != nullptr && nfd->getDecomposition(c, decomposed)) {
    for (int32_t at = 0; at < decomposed.length(); at = decomposed.moveIndex32(at, 1)) {
      dropsMark = dropsMark || isDroppedMark(decomposed.char32At(at));
    }
  }
  if (!dropsMark) {
    if (!isDroppedMark(c)) appendUtf8(out, static_cast<char32_t>(c));
    return;
  }
  for (int32_t at = 0; at < decomposed.length(); at = decomposed.moveIndex32(at, 1)) {
    const UChar32 part = decomposed.char32At(at);
    if (!isDroppedMark(part)) appendUtf8(out, static_cast<char32_t>(part));
  }
}

// Appends the folded form of one character that is not ASCII.
void appendFolded(char32_t codePoint, std::string& out) {
  UChar source[2] = {0, 0};
  int32_t sourceLength = 0;
  UBool error = false;
  U16_APPEND(source, sourceLength, 2, static_cast<UChar32>(codePoint), error);
  // Full case folding turns one character into at most three.
  UChar caseFolded[8] = {};
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length =
      u_strFoldCase(caseFolded, 8, source, sourceLength, U_FOLD_CASE_DEFAULT, &status);
  if (error || U_FAILURE(status)) {
    appendUtf8(out, codePoint);
    return;
  }
  for (int32_t at = 0; at < length;) {
    UChar32 c = 0;
    U16_NEXT(caseFolded, at, length, c);
    appendWithoutAccents(c, out);
  }
}

char asciiLower(char byte) { return byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte; }

// Calls `fold(charStart, charEnd)` for each character after folding it into
// `out`; ASCII bytes are folded in place.
template <typename Visit>
void foldEach(std::string_view text, std::string& out, Visit visit) {
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      out += asciiLower(static_cast<char>(byte));
      visit(at, at + 1);
      ++at;
      continue;
    }
    const DecodedRune rune = decodeUtf8(text, at);
    appendFolded(rune.valid ? rune.codePoint : char32_t{0xFFFD}, out);
    visit(at, at + rune.length);
    at += rune.length;
  }
}

}  // namespace

void foldInto(std::string_view text, std::string& out) {
  out.resize(text.size());
  char* to = out.data();
  std::size_t at = 0;
  // Names are mostly ASCII: those bytes are folded in place, and only the
  // rest goes through ICU, whose results may differ in length.
  while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) {
    *to++ = asciiLower(text[at++]);
  }
  out.resize(at);
  if (at < text.size()) foldEach(text.substr(at), out, [](std::size_t, std::size_t) {});
}

std::string folded(std::string_view text) {
  std::string out;
  foldInto(text, out);
  return out;
}

FoldedText foldWithOrigins(std::string_view text) {
  FoldedText result;
  result.text.reserve(text.size());
  foldEach(text, result.text, [&](std::size_t start, std::size_t end) {
    const std::size_t produced = result.text.size() - result.from.size();
    if (produced == 0 && !result.to.empty()) {
      // A dropped mark belongs to the letter before it.
      result.to.back() = static_cast<std::uint32_t>(end);
      return;
    }
    result.from.insert(result.from.end(), produced, static_cast<std::uint32_t>(start));
    result.to.insert(result.to.end(), produced, static_cast<std::uint32_t>(end));
  });
  return result;
}

}  // namespace lintrove
