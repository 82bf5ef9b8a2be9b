#pragma once
// How search answers travel to the page: the count of every hit and the rows
// it draws, never more.
#include <optional>
#include <string>

#include "bridge/method_table.h"
#include "core/search_results.h"

namespace lintrove {

// What the page receives for a search's answer: {"count", "records"}, or null
// where there is none (stopped, or the name index could not answer).
BridgeOutcome searchOutcome(const std::optional<SearchAnswer>& answer);

// The piece the page receives with a search's name hits before its content
// pass has ended, in the same form.
std::string nameHitsPiece(const SearchAnswer& nameHits);

}  // namespace lintrove
