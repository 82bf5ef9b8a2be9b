#include "core/snippet.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/unicode_text.h"

namespace lintrove {
namespace {

// The share of a snippet given to the text before the match, where the match
// leaves room: enough to read it as part of a sentence.
constexpr std::size_t kLeadShare = 4;
// How many characters a cut may move to fall between two words.
constexpr std::size_t kWordReach = 12;

struct BreakIteratorCloser {
  void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};

// Opening an iterator loads ICU's rules; each thread keeps the one it opened.
UBreakIterator* characterIterator() {
  thread_local std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* opened = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    return std::unique_ptr<UBreakIterator, BreakIteratorCloser>(U_SUCCESS(status) ? opened
                                                                                  : nullptr);
  }();
  return iterator.get();
}

// The byte offsets where the characters a reader sees (grapheme clusters)
// begin, and the text's end. A byte that is not valid UTF-8 counts as one
// character; without ICU's rules, every code point does.
std::vector<std::size_t> characterStarts(std::string_view text) {
  std::vector<std::size_t> starts;
  UErrorCode status = U_ZERO_ERROR;
  UText* utf8 = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  UBreakIterator* iterator = characterIterator();
  if (iterator != nullptr && U_SUCCESS(status)) ubrk_setUText(iterator, utf8, &status);
  if (iterator != nullptr && U_SUCCESS(status)) {
    for (int32_t at = ubrk_first(iterator); at != UBRK_DONE; at = ubrk_next(iterator)) {
      starts.push_back(static_cast<std::size_t>(at));
    }
    // The iterator must not keep a view of text that is about to go.
    static const UChar kNoText[1] = {0};
    UErrorCode cleared = U_ZERO_ERROR;
    ubrk_setText(iterator, kNoText, 0, &cleared);
  } else {
    for (std::size_t at = 0; at < text.size(); at += decodeUtf8(text, at).length) {
      starts.push_back(at);
    }
    starts.push_back(text.size());
  }
  utext_close(utf8);
  if (starts.empty() || starts.front() != 0) starts.insert(starts.begin(), 0);
  if (starts.back() != text.size()) starts.push_back(text.size());
  return starts;
}

bool spaceAt(std::string_view text, std::size_t at) {
  const DecodedRune rune = decodeUtf8(text, at);
  return rune.valid && isUnicodeSpace(rune.codePoint);
}

}  // namespace

SnippetCut cutAroundMatch(std::string_view line, std::size_t matchBegin, std::size_t matchLength,
                          std::size_t characters) {
  const std::string_view text = trimSpace(line);
  const std::size_t offset = text.empty() ? 0 : static_cast<std::size_t>(text.data() - line.data());
  const std::size_t begin = std::clamp(matchBegin, offset, offset + text.size()) - offset;
  const std::size_t end =
      std::clamp(matchBegin + matchLength, offset + begin, offset + text.size()) - offset;

  // No more bytes than characters allowed: shown whole without counting them.
  if (text.size() <= characters) return {offset, offset + text.size(), false, false};
  const std::vector<std::size_t> starts = characterStarts(text);
  const std::size_t total = starts.size() - 1;
  if (total <= characters) return {offset, offset + text.size(), false, false};

  // The characters the match covers, at least the one where it starts.
  const std::size_t first =
      std::upper_bound(starts.begin(), starts.end(), begin) - starts.begin() - 1;
  std::size_t last = std::lower_bound(starts.begin(), starts.end(), end) - starts.begin();
  last = std::max(last, std::min(first + 1, total));

  const std::size_t matchCharacters = last - first;
  const std::size_t lead = std::min(
      characters / kLeadShare, characters > matchCharacters ? characters - matchCharacters : 0);
  std::size_t from = first > lead ? first - lead : 0;
  std::size_t to = std::min(total, from + characters);
  if (to - from < characters) from = to - characters;

  // Where a space lies near a cut, the cut moves to it, never into the match.
  if (from > 0) {
    for (std::size_t at = from; at <= first && at < from + kWordReach; ++at) {
      if (spaceAt(text, starts[at - 1])) {
        from = at;
        to = std::min(total, from + characters);
        break;
      }
    }
  }
  if (to < total) {
    for (std::size_t at = to; at >= last && at + kWordReach > to; --at) {
      if (spaceAt(text, starts[at])) {
        to = at;
        break;
      }
    }
  }

  const std::string_view shown = trimSpace(text.substr(starts[from], starts[to] - starts[from]));
  const std::size_t shownBegin = offset + static_cast<std::size_t>(shown.data() - text.data());
  return {shownBegin, shownBegin + shown.size(), from > 0, to < total};
}

std::string snippetText(std::string_view line, const SnippetCut& cut) {
  constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026
  std::string text;
  text.reserve(cut.end - cut.begin + 2 * kEllipsis.size());
  if (cut.cutBefore) text += kEllipsis;
  text += line.substr(cut.begin, cut.end - cut.begin);
  if (cut.cutAfter) text += kEllipsis;
  return text;
}

}  // namespace lintrove
