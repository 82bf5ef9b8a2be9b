#include "core/query.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>

#include "core/text_fold.h"
#include "core/unicode_text.h"

namespace lintrove {
namespace {

constexpr std::array<std::string_view, 6> kKeys = {"ext", "in", "type", "modified", "size", "re"};

// One word as the user typed it.
struct Token {
  std::string_view raw;  // every character of it, quotes included
  std::string text;      // without its "-" and quotes
  bool excluded = false;
  std::string key;  // a known key, lower-cased, when the word is key:value
  std::string value;
};

std::string asciiLowered(std::string_view text) {
  std::string lowered(text);
  for (char& byte : lowered) {
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte + ('a' - 'A'));
  }
  return lowered;
}

bool isKnownKey(std::string_view key) {
  return std::find(kKeys.begin(), kKeys.end(), asciiLowered(key)) != kKeys.end();
}

// The length of the white space character at `at`, or 0.
std::size_t spaceAt(std::string_view text, std::size_t at) {
  const DecodedRune rune = decodeUtf8(text, at);
  return rune.valid && isUnicodeSpace(rune.codePoint) ? rune.length : 0;
}

std::size_t endOfRun(std::string_view text, std::size_t at) {
  while (at < text.size() && spaceAt(text, at) == 0) ++at;
  return at;
}

// What lies between the quote at `open` and the next quote (or the end), and
// where the word ends.
std::pair<std::string_view, std::size_t> quotedAt(std::string_view text, std::size_t open) {
  const std::size_t close = text.find('"', open + 1);
  if (close == std::string_view::npos) return {text.substr(open + 1), text.size()};
  return {text.substr(open + 1, close - open - 1), close + 1};
}

std::vector<Token> tokenize(std::string_view text) {
  std::vector<Token> tokens;
  std::size_t at = 0;
  while (at < text.size()) {
    if (const std::size_t space = spaceAt(text, at); space > 0) {
      at += space;
      continue;
    }
    Token token;
    const std::size_t start = at;
    // A "-" before more of the word excludes it; alone it is a word itself.
    if (text[at] == '-' && at + 1 < text.size() && spaceAt(text, at + 1) == 0) {
      token.excluded = true;
      ++at;
    }
    if (text[at] == '"') {
      const auto [inside, end] = quotedAt(text, at);
      token.text = inside;
      at = end;
    } else {
      const std::size_t runEnd = endOfRun(text, at);
      const std::string_view run = text.substr(at, runEnd - at);
      const std::size_t colon = run.find(':');
      if (!token.excluded && colon != std::string_view::npos && isKnownKey(run.substr(0, colon))) {
        token.key = asciiLowered(run.substr(0, colon));
        if (colon + 1 < run.size() && run[colon + 1] == '"') {
          const auto [inside, end] = quotedAt(text, at + colon + 1);
          token.value = inside;
          at = end;
        } else {
          token.value = run.substr(colon + 1);
          at = runEnd;
        }
      } else {
        at = runEnd;
      }
      token.text =
          text.substr(start + (token.excluded ? 1 : 0), at - start - (token.excluded ? 1 : 0));
    }
    token.raw = text.substr(start, at - start);
    tokens.push_back(std::move(token));
  }
  return tokens;
}

std::vector<std::string_view> commaSeparated(std::string_view value) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t end = value.find(',', start);
    if (end == std::string_view::npos) end = value.size();
    parts.push_back(value.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::optional<std::vector<std::string>> extensionsOf(std::string_view value) {
  std::vector<std::string> extensions;
  for (std::string_view part : commaSeparated(value)) {
    while (part.starts_with('.')) part.remove_prefix(1);
    if (!part.empty()) extensions.push_back(folded(part));
  }
  if (extensions.empty()) return std::nullopt;
  return extensions;
}

std::optional<FileKind> kindNamed(std::string_view name) {
  static constexpr std::pair<std::string_view, FileKind> kKinds[] = {
      {"document", FileKind::Document}, {"documents", FileKind::Document},
      {"image", FileKind::Image},       {"images", FileKind::Image},
      {"audio", FileKind::Audio},       {"video", FileKind::Video},
      {"videos", FileKind::Video},      {"archive", FileKind::Archive},
      {"archives", FileKind::Archive},  {"code", FileKind::Code},
      {"folder", FileKind::Folder},     {"folders", FileKind::Folder},
  };
  const std::string lowered = asciiLowered(name);
  for (const auto& [kindName, kind] : kKinds) {
    if (kindName == lowered) return kind;
  }
  return std::nullopt;
}

std::optional<std::vector<FileKind>> kindsOf(std::string_view value) {
  std::vector<FileKind> kinds;
  for (const std::string_view part : commaSeparated(value)) {
    const std::optional<FileKind> kind = kindNamed(part);
    if (!kind) return std::nullopt;
    kinds.push_back(*kind);
  }
  return kinds;
}

std::optional<ModifiedWithin> modifiedWithin(std::string_view value) {
  static constexpr std::pair<std::string_view, ModifiedWithin> kSpans[] = {
      {"today", ModifiedWithin::Today},
      {"week", ModifiedWithin::Week},
      {"month", ModifiedWithin::Month},
      {"year", ModifiedWithin::Year},
  };
  const std::string lowered = asciiLowered(value);
  for (const auto& [name, span] : kSpans) {
    if (name == lowered) return span;
  }
  return std::nullopt;
}

std::optional<SizeFilter> sizeFilterOf(std::string_view value) {
  static constexpr std::pair<std::string_view, SizeComparison> kComparisons[] = {
      {">=", SizeComparison::AtLeast}, {"<=", SizeComparison::AtMost},
      {">", SizeComparison::Greater},  {"<", SizeComparison::Less},
      {"=", SizeComparison::Equal},
  };
  SizeFilter filter;
  for (const auto& [sign, comparison] : kComparisons) {
    if (value.starts_with(sign)) {
      filter.comparison = comparison;
      value.remove_prefix(sign.size());
      break;
    }
  }
  std::size_t digits = 0;
  bool point = false;
  while (digits < value.size() &&
         ((value[digits] >= '0' && value[digits] <= '9') || (value[digits] == '.' && !point))) {
    point = point || value[digits] == '.';
    ++digits;
  }
  const std::string number(value.substr(0, digits));
  if (number.empty() || number == ".") return std::nullopt;
  static constexpr std::pair<std::string_view, double> kUnits[] = {
      {"", 1.0},       {"b", 1.0},     {"k", 0x1p10},   {"kb", 0x1p10},  {"kib", 0x1p10},
      {"m", 0x1p20},   {"mb", 0x1p20}, {"mib", 0x1p20}, {"g", 0x1p30},   {"gb", 0x1p30},
      {"gib", 0x1p30}, {"t", 0x1p40},  {"tb", 0x1p40},  {"tib", 0x1p40},
  };
  const std::string unit = asciiLowered(value.substr(digits));
  for (const auto& [name, factor] : kUnits) {
    if (name != unit) continue;
    double amount = 0;
    std::from_chars(number.data(), number.data() + number.size(), amount);
    const double bytes = std::round(amount * factor);
    if (!(bytes < 0x1p63)) return std::nullopt;
    filter.bytes = static_cast<std::uint64_t>(bytes);
    return filter;
  }
  return std::nullopt;
}

QueryWord wordOf(std::string text) {
  QueryWord word;
  word.folded = folded(text);
  word.wholePath = text.find('/') != std::string::npos;
  word.text = std::move(text);
  return word;
}

// Applies key:value to the query; false when the value is not one the key takes.
bool applyFilter(const Token& token, Query& query) {
  if (token.value.empty()) return false;
  if (token.key == "ext") {
    const auto extensions = extensionsOf(token.value);
    if (!extensions) return false;
    query.extensions.insert(query.extensions.end(), extensions->begin(), extensions->end());
  } else if (token.key == "in") {
    query.folderWords.push_back(folded(token.value));
  } else if (token.key == "type") {
    const auto kinds = kindsOf(token.value);
    if (!kinds) return false;
    query.kinds.insert(query.kinds.end(), kinds->begin(), kinds->end());
  } else if (token.key == "modified") {
    const auto span = modifiedWithin(token.value);
    if (!span) return false;
    query.modified = query.modified ? std::min(*query.modified, *span) : *span;
  } else if (token.key == "size") {
    const auto size = sizeFilterOf(token.value);
    if (!size) return false;
    query.sizes.push_back(*size);
  } else if (token.key == "re") {
    query.contentPatterns.push_back(token.value);
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool Query::empty() const {
  return words.empty() && excluded.empty() && contentPatterns.empty() && extensions.empty() &&
         folderWords.empty() && kinds.empty() && !modified && sizes.empty();
}

std::vector<std::string> Query::contentWords() const {
  std::vector<std::string> texts;
  for (const QueryWord& word : words) {
    if (!word.wholePath) texts.push_back(word.text);
  }
  return texts;
}

Query parseQuery(std::string_view text) {
  Query query;
  for (const Token& token : tokenize(text)) {
    if (!token.key.empty() && applyFilter(token, query)) continue;
    // A filter that did not take its value is the word as typed.
    std::string wordText = token.key.empty() ? token.text : std::string(token.raw);
    if (wordText.empty()) continue;
    (token.excluded ? query.excluded : query.words).push_back(wordOf(std::move(wordText)));
  }
  return query;
}

}  // namespace lintrove
