#pragma once
// How values appear in debug log messages: "%q" quoting and the "%v" texts.
#include <optional>
#include <string>
#include <string_view>

namespace lintrove {

// The text in double quotes with backslash escapes for quotes, backslashes and
// control characters, \xHH for other unprintable ASCII and for bytes that are
// not valid UTF-8, \uHHHH or \UHHHHHHHH for unprintable non-ASCII characters;
// printable non-ASCII characters are kept as they are.
std::string quote(std::string_view text);

// "%v" of a yes-or-no value.
std::string_view yesNo(bool value);

// "%v" of an operation's error: its text, or "<nil>" when there was none.
std::string errorText(const std::optional<std::string>& error);

}  // namespace lintrove
