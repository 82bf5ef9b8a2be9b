#pragma once
// A matching line as the content pass prints it, and the snippet a row shows
// for it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lintrove {

// Lines up to this many bytes come whole; of a longer one the tool prints a
// preview of its start (as many characters) and a note of what it left out.
// Long enough for the paragraphs of most prose, short enough that a file of
// one huge line costs little.
inline constexpr std::size_t kMatchedLineBytes = 512;

struct MatchedLine {
  std::size_t matchBegin = 0;    // byte of the line where the first match starts
  std::uint64_t lineOffset = 0;  // byte of the file where the line starts
  std::string_view text;         // the line, or the start of it
  bool whole = true;             // false for a preview of a longer line
};

// Reads "LINE:COLUMN:OFFSET:TEXT" (the line's number, the 1-based column of
// the first match in bytes, the line's offset in the file): what follows the
// path of a match. std::nullopt for anything else.
std::optional<MatchedLine> parseMatchedLine(std::string_view printed);

// The snippet of a content hit in `path`: the text around the first match
// (see snippet.h), `matchLength` bytes long at most. Where the line holds more
// than is shown the text comes from `keep`, which stores it; a whole line that
// fits is a view into `line.text`. A match beyond a preview is read from the
// file itself, only while the file's line still starts with the preview.
std::string_view contentSnippet(std::string_view path, const MatchedLine& line,
                                std::size_t matchLength,
                                const std::function<std::string_view(std::string)>& keep);

}  // namespace lintrove
