#pragma once
// How a search answer travels to the page: in parts, records in their short
// form where they can be, and a long list led by its head.
#include <cstddef>
#include <string>
#include <string_view>

#include "bridge/method_table.h"
#include "core/search.h"
#include "core/search_json.h"

namespace lintrove {

// Long lists travel to the page in parts of about this size, so that neither
// side handles one huge text at once.
inline constexpr std::size_t kSearchPartBytes = 1 << 19;

// A long list's first part is its head, this many records: as many as the page
// draws rows, so that it can draw them before the rest has arrived.
inline constexpr std::size_t kSearchHeadRecords = 50;

// The list the page receives for a search answer: empty for a blank query,
// null when nothing matched.
RecordList recordListOf(std::string_view query, std::optional<SearchAnswer> answer);

// What the page receives for a search answer: JSON null, or the list in parts.
BridgeOutcome searchOutcome(RecordList answer);

// The piece the page receives with a search's name hits before the content
// pass has ended: their first kSearchHeadRecords and their count.
std::string nameHitsPiece(const SearchAnswer& nameHits);

}  // namespace lintrove
