#pragma once
// Paths as file:// URIs: the form in which a path that is not valid UTF-8
// travels to the page and back, byte for byte, through JSON texts.
#include <string>
#include <string_view>

namespace lintrove {

// "file://" and the absolute path with every byte percent-encoded except
// letters, digits, "-._~" and "/".
std::string fileUriOf(std::string_view absolutePath);

// What the page hands back for a file: a file:// URI (with no host or
// "localhost") decoded to the path's bytes, or any other text as the path
// itself. "" for a URI that names no local path or is malformed.
std::string pathFromPage(std::string_view pathOrUri);

}  // namespace lintrove
