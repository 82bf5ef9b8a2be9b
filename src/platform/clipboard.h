#pragma once
// The desktop's clipboard.
#include <optional>
#include <string>

namespace lintrove {

// Puts `text` on the clipboard. A reader that asks for plain bytes gets its
// exact bytes; one that asks for text gets it as UTF-8, with U+FFFD for bytes
// that are not. Blocks the calling thread (never the main thread) until the
// clipboard holds it; returns why it could not, in words for the user.
std::optional<std::string> copyToClipboard(const std::string& text);

}  // namespace lintrove
