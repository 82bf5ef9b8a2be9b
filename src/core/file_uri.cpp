#include "core/file_uri.h"

#include <optional>

#include "core/hex_digits.h"

namespace lintrove {
namespace {

// Written here rather than taken from GLib (g_filename_to_uri), which the
// core does not use; it is a few lines of RFC 3986.

constexpr std::string_view kScheme = "file://";

bool keptAsIs(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~' ||
         byte == '/';
}

std::optional<int> hexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return std::nullopt;
}

}  // namespace

std::string fileUriOf(std::string_view absolutePath) {
  std::string uri(kScheme);
  uri.reserve(kScheme.size() + absolutePath.size() * 3);
  for (const char c : absolutePath) {
    const auto byte = static_cast<unsigned char>(c);
    if (keptAsIs(byte)) {
      uri += c;
    } else {
      uri += '%';
      appendHexDigits(uri, byte, 2, HexCase::Upper);
    }
  }
  return uri;
}

std::string pathFromPage(std::string_view pathOrUri) {
  if (!pathOrUri.starts_with(kScheme)) return std::string(pathOrUri);
  std::string_view rest = pathOrUri.substr(kScheme.size());
  const std::size_t pathStart = rest.find('/');
  if (pathStart == std::string_view::npos) return {};
  const std::string_view host = rest.substr(0, pathStart);
  if (!host.empty() && host != "localhost") return {};
  rest.remove_prefix(pathStart);

  std::string path;
  path.reserve(rest.size());
  for (std::size_t at = 0; at < rest.size(); ++at) {
    if (rest[at] == '?' || rest[at] == '#') return {};
    if (rest[at] != '%') {
      path += rest[at];
      continue;
    }
    const auto high = at + 2 < rest.size() ? hexValue(rest[at + 1]) : std::nullopt;
    const auto low = at + 2 < rest.size() ? hexValue(rest[at + 2]) : std::nullopt;
    if (!high || !low || (*high == 0 && *low == 0)) return {};  // a path never holds a NUL
    path += static_cast<char>(*high * 16 + *low);
    at += 2;
  }
  return path;
}

}  // namespace lintrove
