#pragma once
// How a hit ranks: a key compared field by field, then the path's bytes.
// Everything that decides the order of an answer is here, so that a rule of
// matching changes in one place.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lintrove {

// How the query meets a file's name (its last path element, folded),
// best first. A content hit whose name does not hold the query comes after
// every name hit.
enum class MatchClass : std::uint8_t {
  WholeName,             // the name is the query
  NameWithoutExtension,  // the name less its last extension is the query
  NamePrefix,            // the name starts with the query
  WordStart,             // the query starts a word inside the name
  Anywhere,
  ContentOnly,
};

// How long ago something happened, in the steps a user tells apart.
enum class AgeStep : std::uint8_t { Hour, Day, Week, Month, Older };

struct RankKey {
  MatchClass match = MatchClass::Anywhere;
  AgeStep use = AgeStep::Older;       // the file's last use, from Lintrove or the desktop
  AgeStep modified = AgeStep::Older;  // its last modification
  std::uint16_t depth = 0;            // folders between the searched folder and the file
  std::uint16_t nameLength = 0;       // characters of its name

  friend auto operator<=>(const RankKey&, const RankKey&) = default;
};

// The class of `name` for `foldedWord`, or std::nullopt when the name does
// not hold the word. `foldedName` is `name` folded as the word was
// (core/text_fold.h); `name` itself shows where the case changes inside a word.
std::optional<MatchClass> nameMatchClass(std::string_view name, std::string_view foldedName,
                                         std::string_view foldedWord);

// The step of a moment `secondsAgo` seconds back. A moment a little ahead of
// the clock counts as just now; one far ahead is a bogus date.
AgeStep ageStepOf(std::int64_t secondsAgo);

// Times in seconds since the epoch; std::nullopt where unknown.
struct RankFacts {
  MatchClass match = MatchClass::Anywhere;
  std::optional<std::int64_t> lastUse;
  std::optional<std::int64_t> modified;
  std::size_t depth = 0;
  std::string_view name;
};

RankKey rankKeyOf(const RankFacts& facts, std::int64_t now);

// The ranked order: the better key first, then the smaller path, byte by byte.
inline bool rankedBefore(const RankKey& key, std::string_view path, const RankKey& otherKey,
                         std::string_view otherPath) {
  if (key != otherKey) return key < otherKey;
  return path < otherPath;
}

// The key's fields for the debug log: "match=prefix use=day modified=older
// depth=2 length=11".
std::string describeRankKey(const RankKey& key);

}  // namespace lintrove
