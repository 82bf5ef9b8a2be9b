#pragma once
// The JSON forms of a search's answer: as the page receives it, and as
// lintrove-search prints it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/search_results.h"

namespace lintrove {

// A list of records as lintrove-search prints it: null when nothing matched.
using RecordList = std::optional<SearchResults>;

// How characters beyond ASCII are written: as UTF-8, or as \u escapes (a
// surrogate pair past U+FFFF) so that the whole text is ASCII. Both parse to
// the same values.
enum class JsonCharacters { Utf8, Ascii };

// How a record is written: always as an object, or, where its name and dir are
// exactly the path after and before its last '/', as the array [path, snippet]
// for a reader that rebuilds the object (about half the bytes of a long list).
enum class RecordForm { Objects, ShortWherePossible };

// The records as one JSON array. Record keys are "path", "name", "dir",
// "snippet" in that order; bytes that are not valid UTF-8 become U+FFFD. A
// record whose absolute path is not valid UTF-8 is always an object and has a
// fifth key, "uri": the path's file URI (see file_uri.h), which keeps its exact
// bytes.
std::string encodeSearchRecords(const SearchResults& records,
                                JsonCharacters characters = JsonCharacters::Utf8,
                                RecordForm form = RecordForm::Objects);

// A search's answer as the page receives it, {"count": N, "records": [...]}:
// the count of every hit and the records sent, which may be fewer.
std::string encodeSearchAnswer(const SearchAnswer& answer,
                               JsonCharacters characters = JsonCharacters::Utf8,
                               RecordForm form = RecordForm::Objects);

// A list as lintrove-search prints it, the records written as
// encodeSearchRecords writes them (null when nothing matched), handed to `sink`
// in pieces of about chunkBytes, so a writer never holds the whole text at
// once; the one buffer stays small enough to stay in cache.
void writeSearchList(const RecordList& list, const std::function<void(std::string_view)>& sink,
                     std::size_t chunkBytes = 1 << 16);

}  // namespace lintrove
