#include "core/rank_key.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>

#include "core/text_fold.h"
#include "core/unicode_text.h"

namespace lintrove {
namespace {

constexpr std::int64_t kHour = 60 * 60;
constexpr std::int64_t kDay = 24 * kHour;
constexpr std::int64_t kWeek = 7 * kDay;
constexpr std::int64_t kMonth = 30 * kDay;

bool isDigit(char byte) { return byte >= '0' && byte <= '9'; }

bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Whether the case changes from lower to upper at `at` in `name`: "myConfig".
bool startsUpperAfterLower(std::string_view name, std::size_t at) {
  std::size_t before = at - 1;
  while (before > 0 && isContinuationByte(name[before])) --before;
  const DecodedRune previous = decodeUtf8(name, before);
  const DecodedRune current = decodeUtf8(name, at);
  return previous.valid && current.valid && previous.length == at - before &&
         u_isULowercase(previous.codePoint) && (u_isUUppercase(current.codePoint) != 0);
}

// A word starts after a space, "-", "_", "." or a run of digits, and where a
// lower-case letter is followed by an upper-case one.
bool startsWord(std::string_view name, std::string_view foldedName, std::size_t at) {
  const char before = foldedName[at - 1];
  if (before == ' ' || before == '-' || before == '_' || before == '.') return true;
  if (isDigit(before) && !isDigit(foldedName[at])) return true;
  // The folded name lines up with the name byte for byte when folding kept
  // every character's length, as it does for nearly every name; otherwise the
  // name is folded again, knowing where each folded byte came from.
  if (name.size() == foldedName.size()) return startsUpperAfterLower(name, at);
  const FoldedText origins = foldWithOrigins(name);
  if (origins.text != foldedName) return false;
  // Only where a character's folded form starts, not inside "ss" from "ß".
  if (origins.from[at - 1] == origins.from[at] || origins.from[at] == 0) return false;
  return startsUpperAfterLower(name, origins.from[at]);
}

std::size_t characterCount(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char byte) { return !isContinuationByte(byte); }));
}

std::uint16_t clamped16(std::size_t value) {
  return static_cast<std::uint16_t>(std::min<std::size_t>(value, UINT16_MAX));
}

AgeStep stepOf(const std::optional<std::int64_t>& moment, std::int64_t now) {
  return moment ? ageStepOf(now - *moment) : AgeStep::Older;
}

}  // namespace

std::optional<MatchClass> nameMatchClass(std::string_view name, std::string_view foldedName,
                                         std::string_view foldedWord) {
  if (foldedWord.empty()) return std::nullopt;
  std::size_t at = foldedName.find(foldedWord);
  if (at == std::string_view::npos) return std::nullopt;
  if (foldedName == foldedWord) return MatchClass::WholeName;
  // A leading dot starts a hidden name, not an extension.
  const std::size_t lastDot = foldedName.rfind('.');
  if (lastDot != std::string_view::npos && lastDot > 0 &&
      foldedName.substr(0, lastDot) == foldedWord) {
    return MatchClass::NameWithoutExtension;
  }
  if (at == 0) return MatchClass::NamePrefix;
  for (; at != std::string_view::npos; at = foldedName.find(foldedWord, at + 1)) {
    if (startsWord(name, foldedName, at)) return MatchClass::WordStart;
  }
  return MatchClass::Anywhere;
}

AgeStep ageStepOf(std::int64_t secondsAgo) {
  if (secondsAgo < -kDay) return AgeStep::Older;
  if (secondsAgo < kHour) return AgeStep::Hour;
  if (secondsAgo < kDay) return AgeStep::Day;
  if (secondsAgo < kWeek) return AgeStep::Week;
  if (secondsAgo < kMonth) return AgeStep::Month;
  return AgeStep::Older;
}

RankKey rankKeyOf(const RankFacts& facts, std::int64_t now) {
  return {facts.match, stepOf(facts.lastUse, now), stepOf(facts.modified, now),
          clamped16(facts.depth), clamped16(characterCount(facts.name))};
}

std::string describeRankKey(const RankKey& key) {
  static constexpr std::array<std::string_view, 6> kMatches = {
      "whole-name", "name-without-extension", "prefix", "word-start", "anywhere", "content-only"};
  static constexpr std::array<std::string_view, 5> kSteps = {"hour", "day", "week", "month",
                                                             "older"};
  std::string text = "match=";
  text += kMatches[static_cast<std::size_t>(key.match)];
  text += " use=";
  text += kSteps[static_cast<std::size_t>(key.use)];
  text += " modified=";
  text += kSteps[static_cast<std::size_t>(key.modified)];
  text += " depth=" + std::to_string(key.depth) + " length=" + std::to_string(key.nameLength);
  return text;
}

}  // namespace lintrove
