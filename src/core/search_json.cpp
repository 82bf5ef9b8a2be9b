#include "core/search_json.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/file_uri.h"
#include "core/hex_digits.h"
#include "core/unicode_text.h"

namespace lintrove {
namespace {

// Hand-written rather than built from json values: answers run to hundreds of
// thousands of records, and building a tree of objects only to print it costs
// more than the searches it reports (see bench/search).

// Bytes that can be copied as they are: printable ASCII other than '"' and '\\'.
constexpr std::array<bool, 256> kPlainBytes = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}();

void appendUnicodeEscape(std::string& out, char32_t unit) {
  out += "\\u";
  appendHexDigits(out, unit, 4);
}

// A character beyond ASCII as escapes: one, or a surrogate pair past U+FFFF.
void appendEscapedCodePoint(std::string& out, char32_t codePoint) {
  if (codePoint < 0x10000) return appendUnicodeEscape(out, codePoint);
  const char32_t offset = codePoint - 0x10000;
  appendUnicodeEscape(out, 0xD800 + (offset >> 10));
  appendUnicodeEscape(out, 0xDC00 + (offset & 0x3FF));
}

// End of the run of plain bytes that starts at `at`. Eight bytes are tested at
// a time while none of them needs care: most text is plain, and a byte at a
// time costs as much as the rest of the encoding.
std::size_t plainRunEnd(std::string_view text, std::size_t at) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  // Non-zero when some byte of `word` is below `limit` (at most 0x80).
  const auto anyBelow = [](std::uint64_t word, std::uint64_t limit) {
    return (word - kOnes * limit) & ~word & kHighBits;
  };
  for (; at + sizeof(std::uint64_t) <= text.size(); at += sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + at, sizeof word);
    const std::uint64_t special = (word & kHighBits) | anyBelow(word, 0x20) |
                                  anyBelow(word ^ (kOnes * '"'), 1) |
                                  anyBelow(word ^ (kOnes * '\\'), 1);
    if (special != 0) break;
  }
  while (at < text.size() && kPlainBytes[static_cast<unsigned char>(text[at])]) ++at;
  return at;
}

// Returns false when some bytes were not valid UTF-8 and stand as U+FFFD.
bool appendJsonString(std::string& out, std::string_view text, JsonCharacters characters) {
  bool exact = true;
  out += '"';
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t run = plainRunEnd(text, at);
    out.append(text.data() + at, run - at);
    at = run;
    if (at == text.size()) break;

    const unsigned char byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x80) {
      const DecodedRune rune = decodeUtf8(text, at);
      exact = exact && rune.valid;
      if (characters == JsonCharacters::Ascii) {
        appendEscapedCodePoint(out, rune.valid ? rune.codePoint : char32_t{0xFFFD});
      } else if (rune.valid) {
        out.append(text.data() + at, rune.length);
      } else {
        out += "\xEF\xBF\xBD";  // U+FFFD
      }
      at += rune.length;
      continue;
    }
    switch (byte) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        appendUnicodeEscape(out, byte);
    }
    ++at;
  }
  out += '"';
  return exact;
}

// True when the record's name and dir are what a reader gets by cutting the
// path at its last '/'.
bool splitsAtLastSlash(const SearchResult& result) {
  const std::size_t slash = result.Path.rfind('/');
  return slash != std::string_view::npos && result.Dir == result.Path.substr(0, slash) &&
         result.Name == result.Path.substr(slash + 1);
}

// A path that is not valid UTF-8 reaches the page as U+FFFD in "path", for
// showing, and byte for byte as a file URI in "uri", for handing back; such a
// record is always an object, since the short form has no room for the URI.
void appendRecord(std::string& out, const SearchResult& result,
                  JsonCharacters characters = JsonCharacters::Utf8,
                  RecordForm form = RecordForm::Objects) {
  const std::size_t recordStart = out.size();
  if (form == RecordForm::ShortWherePossible && splitsAtLastSlash(result)) {
    out += '[';
    if (appendJsonString(out, result.Path, characters)) {
      out += ',';
      appendJsonString(out, result.Snippet, characters);
      out += ']';
      return;
    }
    out.resize(recordStart);
  }
  out += "{\"path\":";
  const bool exactPath = appendJsonString(out, result.Path, characters);
  out += ",\"name\":";
  appendJsonString(out, result.Name, characters);
  out += ",\"dir\":";
  appendJsonString(out, result.Dir, characters);
  out += ",\"snippet\":";
  appendJsonString(out, result.Snippet, characters);
  if (!exactPath && result.Path.starts_with('/')) {
    out += ",\"uri\":";
    appendJsonString(out, fileUriOf(result.Path), characters);
  }
  out += '}';
}

std::size_t roughRecordSize(const SearchResult& result) {
  return result.Path.size() + result.Name.size() + result.Dir.size() + result.Snippet.size() + 48;
}

void appendRecords(std::string& out, const SearchResults& records, JsonCharacters characters,
                   RecordForm form) {
  std::size_t expected = out.size() + 2;
  for (const SearchResult& record : records) expected += roughRecordSize(record);
  out.reserve(expected);
  out += '[';
  for (std::size_t index = 0; index < records.size(); ++index) {
    if (index > 0) out += ',';
    appendRecord(out, records[index], characters, form);
  }
  out += ']';
}

}  // namespace

std::string encodeSearchRecords(const SearchResults& records, JsonCharacters characters,
                                RecordForm form) {
  std::string text;
  appendRecords(text, records, characters, form);
  return text;
}

std::string encodeSearchAnswer(const SearchAnswer& answer, JsonCharacters characters,
                               RecordForm form) {
  std::string text = "{\"count\":" + std::to_string(answer.count) + ",\"records\":";
  appendRecords(text, answer.records, characters, form);
  text += '}';
  return text;
}

void writeSearchList(const RecordList& list, const std::function<void(std::string_view)>& sink,
                     std::size_t chunkBytes) {
  if (!list) return sink("null");
  if (list->empty()) return sink("[]");

  // One buffer, emptied whenever it fills: the memory stays small and warm.
  std::string buffer;
  buffer.reserve(chunkBytes + 4096);
  buffer += '[';
  bool first = true;
  for (const SearchResult& result : *list) {
    if (!first) buffer += ',';
    first = false;
    appendRecord(buffer, result);
    if (buffer.size() >= chunkBytes) {
      sink(buffer);
      buffer.clear();
    }
  }
  buffer += ']';
  sink(buffer);
}

}  // namespace lintrove
