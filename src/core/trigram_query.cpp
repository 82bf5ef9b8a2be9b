#include "core/trigram_query.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "core/case_fold.h"
#include "core/unicode_text.h"

namespace lintrove {
namespace {

// Past this many alternatives a conjunction keeps one side only: a weaker
// condition, still true of every match.
constexpr std::size_t kMostAlternatives = 16;

std::vector<Trigram> unionOf(const std::vector<Trigram>& a, const std::vector<Trigram>& b) {
  std::vector<Trigram> both;
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
  return both;
}

TrigramQuery onlyIfNarrowing(std::vector<std::vector<Trigram>> anyOf) {
  const bool someSetEmpty =
      std::any_of(anyOf.begin(), anyOf.end(), [](const auto& set) { return set.empty(); });
  if (someSetEmpty) anyOf.clear();
  return {std::move(anyOf)};
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Reads one branch of a pattern (up to a top-level "|" or the end) and
// gathers the trigrams of its literal runs. Returns std::nullopt for what it
// does not understand.
class BranchReader {
 public:
  BranchReader(std::string_view pattern, std::size_t at) : pattern_(pattern), at_(at) {}

  // The trigrams every match of the branch holds; std::nullopt when unsure.
  std::optional<std::vector<Trigram>> read() {
    while (at_ < pattern_.size() && pattern_[at_] != '|') {
      if (!step()) return std::nullopt;
    }
    endRun();
    return trigrams_;
  }
  std::size_t end() const { return at_; }

 private:
  bool step() {
    const char c = pattern_[at_];
    switch (c) {
      case '\\':
        return escape();
      case '[':
        endRun();
        return skipClass();
      case '(':
        endRun();
        return group();
      case ')':
        return false;
      case '.':
      case '^':
      case '$':
        endRun();
        ++at_;
        lastWasLiteral_ = false;
        return true;
      case '*':
      case '?':
        return repeat(0);
      case '+':
        return repeat(1);
      case '{':
        return counted();
      default:
        break;
    }
    const DecodedRune rune = decodeUtf8(pattern_, at_);
    if (!rune.valid) return false;
    literal(pattern_.substr(at_, rune.length));
    at_ += rune.length;
    return true;
  }

  void literal(std::string_view character) {
    lastLiteralAt_ = run_.size();
    run_ += character;
    lastWasLiteral_ = true;
  }

  void endRun() {
    std::string folded;
    appendFolded(run_, folded);
    trigrams_ = unionOf(trigrams_, trigramsOf(folded));
    run_.clear();
    lastWasLiteral_ = false;
  }

  bool escape() {
    if (at_ + 1 >= pattern_.size()) return false;
    const char c = pattern_[at_ + 1];
    const bool asciiPunctuation = static_cast<unsigned char>(c) < 0x80 &&
                                  !std::isalnum(static_cast<unsigned char>(c)) && c > ' ' &&
                                  c < 0x7F;
    if (asciiPunctuation) {
      literal(pattern_.substr(at_ + 1, 1));
      at_ += 2;
      return true;
    }
    endRun();
    at_ += 2;
    switch (c) {
      // Classes, assertions and control characters: one character of pattern.
      case 'd':
      case 'D':
      case 'w':
      case 'W':
      case 's':
      case 'S':
      case 'b':
      case 'B':
      case 'A':
      case 'z':
      case 'n':
      case 't':
      case 'r':
      case 'f':
      case 'v':
      case 'a':
        return true;
      case 'p':
      case 'P':
        if (at_ < pattern_.size() && pattern_[at_] == '{') return skipPast('}');
        if (at_ >= pattern_.size()) return false;
        at_ += decodeUtf8(pattern_, at_).length;
        return true;
      case 'x':
        return skipHex(2);
      case 'u':
        return skipHex(4);
      case 'U':
        return skipHex(8);
      default:
        return false;
    }
  }

  bool skipHex(std::size_t digits) {
    if (at_ < pattern_.size() && pattern_[at_] == '{') return skipPast('}');
    for (std::size_t i = 0; i < digits; ++i, ++at_) {
      if (at_ >= pattern_.size() || !isHexDigit(pattern_[at_])) return false;
    }
    return true;
  }

  bool skipPast(char closing) {
    const std::size_t found = pattern_.find(closing, at_);
    if (found == std::string_view::npos) return false;
    at_ = found + 1;
    return true;
  }

  // A bracketed class, classes nested in it included.
  bool skipClass() {
    int depth = 0;
    while (at_ < pattern_.size()) {
      const char c = pattern_[at_];
      if (c == '\\') {
        at_ += 2;
        continue;
      }
      if (c == '[') {
        ++depth;
        ++at_;
        // A "]" first in a class (after any "^") is a member, not its end.
        if (at_ < pattern_.size() && pattern_[at_] == '^') ++at_;
        if (at_ < pattern_.size() && pattern_[at_] == ']') ++at_;
        continue;
      }
      ++at_;
      if (c == ']' && --depth == 0) return true;
    }
    return false;
  }

  bool group() {
    ++at_;
    if (at_ < pattern_.size() && pattern_[at_] == '?') {
      // Flags: (?flags) for the rest of the pattern, (?flags:...) for a group.
      std::size_t end = at_ + 1;
      while (end < pattern_.size() &&
             std::string_view("imsuUx-").find(pattern_[end]) != std::string_view::npos) {
        ++end;
      }
      const std::string_view flags = pattern_.substr(at_ + 1, end - at_ - 1);
      if (flags.find_first_of("xu") != std::string_view::npos) return false;
      if (end < pattern_.size() && pattern_[end] == ')' && !flags.empty()) {
        at_ = end + 1;
        return true;
      }
    }
    // Any other group is passed over whole: what it matches is not required.
    int depth = 1;
    while (at_ < pattern_.size() && depth > 0) {
      const char c = pattern_[at_];
      if (c == '\\') {
        at_ += 2;
      } else if (c == '[') {
        if (!skipClass()) return false;
      } else {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        ++at_;
      }
    }
    return depth == 0;
  }

  // A repetition of the last item, which stays required when `least` > 0.
  bool repeat(int least) {
    ++at_;
    if (at_ < pattern_.size() && pattern_[at_] == '?') ++at_;  // lazy
    if (lastWasLiteral_ && least == 0) run_.resize(lastLiteralAt_);
    endRun();
    return true;
  }

  bool counted() {
    const std::size_t close = pattern_.find('}', at_);
    if (close == std::string_view::npos) return false;
    const std::string_view inside = pattern_.substr(at_ + 1, close - at_ - 1);
    const std::size_t comma = inside.find(',');
    const std::string_view least = inside.substr(0, comma);
    if (least.empty() || least.find_first_not_of("0123456789") != std::string_view::npos) {
      return false;
    }
    at_ = close;  // repeat() steps over the "}"
    return repeat(least.find_first_not_of('0') == std::string_view::npos ? 0 : 1);
  }

  std::string_view pattern_;
  std::size_t at_;
  std::string run_;
  std::size_t lastLiteralAt_ = 0;
  bool lastWasLiteral_ = false;
  std::vector<Trigram> trigrams_;
};

}  // namespace

TrigramQuery literalTrigrams(std::string_view literal) {
  std::string folded;
  appendFolded(literal, folded);
  return onlyIfNarrowing({trigramsOf(folded)});
}

TrigramQuery regexTrigrams(std::string_view pattern) {
  std::vector<std::vector<Trigram>> anyOf;
  std::size_t at = 0;
  while (true) {
    BranchReader branch(pattern, at);
    std::optional<std::vector<Trigram>> required = branch.read();
    if (!required) return {};
    anyOf.push_back(std::move(*required));
    if (branch.end() >= pattern.size()) break;
    at = branch.end() + 1;  // past the "|"
  }
  return onlyIfNarrowing(std::move(anyOf));
}

TrigramQuery bothOf(const TrigramQuery& a, const TrigramQuery& b) {
  if (!a.narrows()) return b;
  if (!b.narrows()) return a;
  if (a.anyOf.size() * b.anyOf.size() > kMostAlternatives) {
    return a.anyOf.size() <= b.anyOf.size() ? a : b;
  }
  TrigramQuery both;
  for (const auto& x : a.anyOf) {
    for (const auto& y : b.anyOf) both.anyOf.push_back(unionOf(x, y));
  }
  return both;
}

TrigramQuery eitherOf(const TrigramQuery& a, const TrigramQuery& b) {
  if (!a.narrows() || !b.narrows()) return {};
  TrigramQuery either = a;
  either.anyOf.insert(either.anyOf.end(), b.anyOf.begin(), b.anyOf.end());
  return either;
}

}  // namespace lintrove
