#include "core/log_format.h"

#include "core/hex_digits.h"
#include "core/unicode_text.h"

namespace lintrove {
namespace {

void appendEscaped(std::string& out, char32_t c) {
  switch (c) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\v':
      out += "\\v";
      return;
    default:
      break;
  }
  if (c < 0x80) {
    out += "\\x";
    appendHexDigits(out, c, 2);
  } else if (c < 0x10000) {
    out += "\\u";
    appendHexDigits(out, c, 4);
  } else {
    out += "\\U";
    appendHexDigits(out, c, 8);
  }
}

// Where a text cut after `limit` bytes ends: moved back before any UTF-8
// continuation bytes, so the character they belong to is left out whole.
std::size_t cutPoint(std::string_view text, std::size_t limit) {
  constexpr std::size_t kLongestCharacter = 4;
  std::size_t cut = limit;
  while (cut > 0 && limit - cut < kLongestCharacter - 1 &&
         (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  return cut;
}

std::string lengthNote(std::size_t length) { return "... (" + std::to_string(length) + " bytes)"; }

}  // namespace

std::string clipped(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  return std::string(text.substr(0, cutPoint(text, limit))) + lengthNote(text.size());
}

std::string quote(std::string_view whole) {
  const std::string_view text =
      whole.size() <= kQuotedTextLimit ? whole : whole.substr(0, cutPoint(whole, kQuotedTextLimit));
  std::string out;
  out.reserve(text.size() + 24);
  out += '"';
  std::size_t at = 0;
  while (at < text.size()) {
    const DecodedRune rune = decodeUtf8(text, at);
    if (!rune.valid) {
      out += "\\x";
      appendHexDigits(out, static_cast<unsigned char>(text[at]), 2);
    } else if (rune.codePoint == '"' || rune.codePoint == '\\') {
      out += '\\';
      out += static_cast<char>(rune.codePoint);
    } else if (isPrintable(rune.codePoint)) {
      out.append(text.substr(at, rune.length));
    } else {
      appendEscaped(out, rune.codePoint);
    }
    at += rune.length;
  }
  out += '"';
  if (text.size() < whole.size()) out += lengthNote(whole.size());
  return out;
}

std::string_view yesNo(bool value) { return value ? "true" : "false"; }

std::string errorText(const std::optional<std::string>& error) {
  return error ? *error : std::string("<nil>");
}

}  // namespace lintrove
