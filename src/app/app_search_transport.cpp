#include "app/app_search_transport.h"

#include <cstdint>
#include <memory>

#include "core/search_json.h"
#include "core/unicode_text.h"

namespace lintrove {

// Every copy on the way into the page costs by the byte. So the text is ASCII
// only (the web view keeps an all-ASCII text at one byte per character, but a
// single other character makes the whole text two bytes per character), and
// records travel in their short form where they can.
// A long list leads with its head, which reaches the page and is drawn before
// the bulk of the list is copied across; the rest is encoded meanwhile.
RecordList recordListOf(std::string_view query, std::optional<SearchAnswer> answer) {
  if (trimSpace(query).empty()) return SearchResults{};
  if (!answer || answer->count == 0) return std::nullopt;
  return std::move(answer->records);
}

BridgeOutcome searchOutcome(RecordList answer) {
  constexpr JsonCharacters kCharacters = JsonCharacters::Ascii;
  constexpr RecordForm kForm = RecordForm::ShortWherePossible;
  if (!answer || answer->size() <= kSearchHeadRecords) {
    return BridgeOutcome::resolve(encodeSearchAnswer(answer, kSearchPartBytes, kCharacters, kForm),
                                  PageForm::ShortRecords);
  }
  auto records = std::make_shared<const SearchResults>(std::move(*answer));
  BridgeOutcome outcome = BridgeOutcome::resolve(
      encodeSearchRecords(*records, 0, kSearchHeadRecords, SIZE_MAX, kCharacters, kForm),
      PageForm::ShortRecords);
  outcome.headOfListLength = records->size();
  outcome.laterParts = [records] {
    return encodeSearchRecords(*records, kSearchHeadRecords, records->size(), kSearchPartBytes,
                               kCharacters, kForm);
  };
  return outcome;
}

std::string nameHitsPiece(const SearchAnswer& nameHits) {
  return encodeSearchListHead(nameHits.records, kSearchHeadRecords, JsonCharacters::Ascii);
}

}  // namespace lintrove
