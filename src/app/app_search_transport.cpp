#include "app/app_search_transport.h"

#include "core/search_json.h"

namespace lintrove {

namespace {

// Every copy on the way into the page costs by the byte. So the text is ASCII
// only (the web view keeps an all-ASCII text at one byte per character, but a
// single other character makes the whole text two bytes per character), and
// records travel in their short form where they can.
std::string pageText(const SearchAnswer& answer) {
  return encodeSearchAnswer(answer, JsonCharacters::Ascii, RecordForm::ShortWherePossible);
}

}  // namespace

BridgeOutcome searchOutcome(const std::optional<SearchAnswer>& answer) {
  if (!answer) return BridgeOutcome::resolveNull();
  return BridgeOutcome::resolve(pageText(*answer), PageForm::ShortRecords);
}

std::string nameHitsPiece(const SearchAnswer& nameHits) { return pageText(nameHits); }

}  // namespace lintrove
