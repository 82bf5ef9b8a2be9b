#pragma once
// The JSON form of a search answer as the page receives it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/search_results.h"

namespace lintrove {

// A list of records as the page receives it: null when nothing matched.
using RecordList = std::optional<SearchResults>;

// How characters beyond ASCII are written: as UTF-8, or as \u escapes (a
// surrogate pair past U+FFFF) so that the whole text is ASCII. Both parse to
// the same values.
enum class JsonCharacters { Utf8, Ascii };

// How a record is written: always as an object, or, where its name and dir are
// exactly the path after and before its last '/', as the array [path, snippet]
// for a reader that rebuilds the object (about half the bytes of a long list).
enum class RecordForm { Objects, ShortWherePossible };

// Each part is a standalone JSON text. With the default limit there is exactly
// one part: `[]`, `null` or the array of records. With a smaller limit a list is
// cut into JSON arrays of consecutive records, each at most maxPartBytes unless
// one record alone is larger; concatenating the arrays gives the whole list.
// Record keys are "path", "name", "dir", "snippet" in that order; bytes that
// are not valid UTF-8 become U+FFFD. A record whose absolute path is not valid
// UTF-8 is always an object and has a fifth key, "uri": the path's file URI
// (see file_uri.h), which keeps its exact bytes.
std::vector<std::string> encodeSearchAnswer(const RecordList& answer,
                                            std::size_t maxPartBytes = SIZE_MAX,
                                            JsonCharacters characters = JsonCharacters::Utf8,
                                            RecordForm form = RecordForm::Objects);

// The records from `first` up to `last` (both kept within the list) as
// encodeSearchAnswer writes them, in parts cut the same way: so a reader can be
// given the head of a long list, encoded on its own, before the rest is.
std::vector<std::string> encodeSearchRecords(const SearchResults& results, std::size_t first,
                                             std::size_t last, std::size_t maxPartBytes,
                                             JsonCharacters characters, RecordForm form);

// A list's first records and its length as one JSON object,
// {"length": N, "records": [...]}, the records as objects: what the page needs
// to draw a list it has not got whole, such as a search's name hits while its
// content pass still runs.
std::string encodeSearchListHead(const SearchResults& results, std::size_t records,
                                 JsonCharacters characters);

// The same text as encodeSearchAnswer(answer).front(), handed to `sink` in
// pieces of about chunkBytes, so a writer never holds the whole text at once;
// the one buffer stays small enough to stay in cache.
void writeSearchAnswer(const RecordList& answer, const std::function<void(std::string_view)>& sink,
                       std::size_t chunkBytes = 1 << 16);

}  // namespace lintrove
