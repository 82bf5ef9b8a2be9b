#pragma once
// Purely textual path rules: the file system is never consulted.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace lintrove {

// The last element: "." for the empty path, "/" for a path of slashes only,
// otherwise the text after the last "/" once trailing slashes are removed.
std::string lastElement(std::string_view path);
// The same as a view into `path` (or into a constant for "." and "/").
std::string_view lastElementView(std::string_view path);

// Lexical cleaning: runs of "/" become one, "." elements go, ".." removes the
// element before it (dropped at the root, kept at the start of a relative
// path), no trailing "/" except for the root itself; the empty result is ".".
std::string cleanPath(std::string_view path);

// The path up to its last "/", cleaned; "." when there is no "/".
std::string directoryOf(std::string_view path);
// The same as a view into `path` (or into a constant) when cleaning leaves it
// as it stands, which it does for almost every path a tool prints; otherwise
// std::nullopt, and directoryOf has to build it.
std::optional<std::string_view> directoryOfView(std::string_view path);

// The elements joined with "/" and cleaned; empty elements are skipped.
std::string joinPath(std::initializer_list<std::string_view> elements);

// `path` without one trailing "/"; the root "/" stays as it is.
std::string_view withoutTrailingSlash(std::string_view path);

// Appends `name` to `path` as its next element, with a "/" between them unless
// `path` ends in one already. Nothing is cleaned: listing a folder's entries
// calls this once an entry, so it stays in the header.
inline void appendPathElement(std::string& path, std::string_view name) {
  if (path.empty() || path.back() != '/') path += '/';
  path.append(name);
}

}  // namespace lintrove
