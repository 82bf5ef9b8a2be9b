#pragma once
// Pictures for kinds of files, from the desktop's icon theme, as the file
// manager shows them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lintrove {

// The kind of file (content type) that a file's name suggests; the name alone
// decides, so that nothing is read from the disk for a picture.
std::string contentTypeOfName(std::string_view fileName);

// The icon names that stand for `contentType`, most specific first (the type's
// own, then its generic group's); the one-colour (symbolic) variants are left
// out, since a row shows the full-colour picture.
std::vector<std::string> fileTypeIconNames(const std::string& contentType);

// A PNG of `pixels` square: the icon theme's picture for files named like
// `fileName`, or std::nullopt when the theme has none (the page then draws its
// own). Kept per content type until the theme changes. Main thread only.
std::optional<std::string> fileTypeIconPng(std::string_view fileName, int pixels);

}  // namespace lintrove
