#include "core/page_tree.h"

#include <algorithm>
#include <array>
#include <utility>

namespace lintrove {

namespace {

PageFileRequest indexDocument() {
  PageFileRequest request;
  request.index = true;
  return request;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::optional<PageFileRequest> classifyPagePath(std::string_view decodedPath) {
  if (decodedPath.empty() || decodedPath == "/") return indexDocument();
  if (decodedPath.front() != '/' || decodedPath.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  if (decodedPath.starts_with(kFileIconFolder)) {
    const std::string_view name = decodedPath.substr(kFileIconFolder.size());
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    PageFileRequest request;
    request.iconFor = std::string(name);
    return request;
  }
  if (decodedPath == "/index.html" || endsWith(decodedPath, "/index.html")) {
    return indexDocument();
  }
  const std::string_view relative = decodedPath.substr(1);
  std::size_t start = 0;
  while (start <= relative.size()) {
    const std::size_t end = std::min(relative.find('/', start), relative.size());
    const std::string_view segment = relative.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    start = end + 1;
  }
  PageFileRequest request;
  request.relative = std::string(relative);
  return request;
}

std::string contentTypeFor(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
  }};
  for (const auto& [extension, type] : kTypes) {
    if (endsWith(path, extension)) return std::string(type);
  }
  return "application/octet-stream";
}

}  // namespace lintrove
