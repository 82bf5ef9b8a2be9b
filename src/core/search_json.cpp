#include "core/search_json.h"

#include <array>
#include <string_view>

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

constexpr char kHexDigits[] = "0123456789abcdef";

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t run = at;
    while (run < text.size() && kPlainBytes[static_cast<unsigned char>(text[run])]) ++run;
    out.append(text.data() + at, run - at);
    at = run;
    if (at == text.size()) break;

    const unsigned char byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x80) {
      const DecodedRune rune = decodeUtf8(text, at);
      if (rune.valid) {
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
        out += "\\u00";
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 0xF];
    }
    ++at;
  }
  out += '"';
}

void appendRecord(std::string& out, const SearchResult& result) {
  out += "{\"path\":";
  appendJsonString(out, result.Path);
  out += ",\"name\":";
  appendJsonString(out, result.Name);
  out += ",\"dir\":";
  appendJsonString(out, result.Dir);
  out += ",\"snippet\":";
  appendJsonString(out, result.Snippet);
  out += '}';
}

std::size_t roughRecordSize(const SearchResult& result) {
  return result.Path.size() + result.Name.size() + result.Dir.size() + result.Snippet.size() + 48;
}

}  // namespace

std::vector<std::string> encodeSearchAnswer(const SearchAnswer& answer, std::size_t maxPartBytes) {
  if (!answer) return {"null"};
  if (answer->empty()) return {"[]"};

  std::vector<std::string> parts;
  std::string part;
  if (maxPartBytes == SIZE_MAX) {
    std::size_t expected = 2;
    for (const SearchResult& result : *answer) expected += roughRecordSize(result);
    part.reserve(expected);
  }
  part += '[';
  for (const SearchResult& result : *answer) {
    const std::size_t recordStart = part.size();
    if (recordStart > 1) part += ',';
    appendRecord(part, result);
    // Too big with its closing bracket: the record starts the next part,
    // unless it is alone, in which case it has to stand over the limit.
    if (recordStart > 1 && part.size() + 1 > maxPartBytes) {
      std::string next = "[";
      next.append(part, recordStart + 1);
      part.resize(recordStart);
      part += ']';
      parts.push_back(std::move(part));
      part = std::move(next);
    }
  }
  part += ']';
  parts.push_back(std::move(part));
  return parts;
}

void writeSearchAnswer(const SearchAnswer& answer,
                       const std::function<void(std::string_view)>& sink, std::size_t chunkBytes) {
  if (!answer) return sink("null");
  if (answer->empty()) return sink("[]");

  // One buffer, emptied whenever it fills: the memory stays small and warm.
  std::string buffer;
  buffer.reserve(chunkBytes + 4096);
  buffer += '[';
  bool first = true;
  for (const SearchResult& result : *answer) {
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
