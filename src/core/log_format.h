#pragma once
// How values appear in debug log messages: "%q" quoting and the "%v" texts.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lintrove {

// How much of one text a log line holds: queries and paths come from outside
// and can be megabytes long.
inline constexpr std::size_t kQuotedTextLimit = 1024;

// The text cut after `limit` bytes (at a character's start, so no character
// is split), then "... (N bytes)" with the whole text's length; a text within
// the limit unchanged.
std::string clipped(std::string_view text, std::size_t limit);

// The text in double quotes with backslash escapes for quotes, backslashes and
// control characters, \xHH for other unprintable ASCII and for bytes that are
// not valid UTF-8, \uHHHH or \UHHHHHHHH for unprintable non-ASCII characters;
// printable non-ASCII characters are kept as they are. A text longer than
// kQuotedTextLimit is cut as by clipped(), the note after the closing quote.
std::string quote(std::string_view text);

// "%v" of a yes-or-no value.
std::string_view yesNo(bool value);

// "%v" of an operation's error: its text, or "<nil>" when there was none.
std::string errorText(const std::optional<std::string>& error);

}  // namespace lintrove
