#include "core/file_kind.h"

#include <algorithm>
#include <array>

namespace lintrove {
namespace {

// Plain text is a document; a text type it has kinds of is source code.
constexpr std::array<std::string_view, 21> kDocumentTypes = {
    "application/pdf",
    "application/postscript",
    "application/rtf",
    "text/rtf",
    "application/msword",
    "application/epub+zip",
    "application/x-mobipocket-ebook",
    "application/vnd.amazon.mobi8-ebook",
    "application/x-fictionbook+xml",
    "image/vnd.djvu",
    "image/vnd.djvu+multipage",
    "application/x-abiword",
    "application/vnd.apple.pages",
    "application/vnd.apple.numbers",
    "application/vnd.apple.keynote",
    "text/plain",
    "text/markdown",
    "text/csv",
    "text/x-log",
    "text/x-readme",
    "application/x-dvi",
};
constexpr std::array<std::string_view, 5> kDocumentTypePrefixes = {
    "application/vnd.oasis.opendocument.",
    "application/vnd.openxmlformats-officedocument.",
    "application/vnd.ms-word",
    "application/vnd.ms-excel",
    "application/vnd.ms-powerpoint",
};
constexpr std::array<std::string_view, 9> kArchiveParents = {
    "application/zip",
    "application/x-tar",
    "application/gzip",
    "application/x-bzip2",
    "application/x-xz",
    "application/zstd",
    "application/x-7z-compressed",
    "application/vnd.rar",
    "application/x-cd-image",
};
constexpr std::array<std::string_view, 19> kArchiveTypes = {
    "application/x-bzip",
    "application/x-rar",
    "application/x-rar-compressed",
    "application/x-lzma",
    "application/x-lzip",
    "application/x-lz4",
    "application/x-cpio",
    "application/x-archive",
    "application/vnd.debian.binary-package",
    "application/x-rpm",
    "application/x-java-archive",
    "application/java-archive",
    "application/x-iso9660-image",
    "application/vnd.ms-cab-compressed",
    "application/x-arj",
    "application/x-lha",
    "application/x-compress",
    "application/x-apple-diskimage",
    "application/x-xar",
};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view type) {
  return std::find(list.begin(), list.end(), type) != list.end();
}

bool isDocument(std::string_view type) {
  return listed(kDocumentTypes, type) ||
         std::any_of(kDocumentTypePrefixes.begin(), kDocumentTypePrefixes.end(),
                     [&](std::string_view prefix) { return type.starts_with(prefix); });
}

}  // namespace

std::optional<FileKind> kindOfContentType(std::string_view type, const ContentTypes& types) {
  if (type.empty()) return std::nullopt;
  if (isDocument(type)) return FileKind::Document;
  if (type.starts_with("image/")) return FileKind::Image;
  if (type.starts_with("audio/")) return FileKind::Audio;
  if (type.starts_with("video/")) return FileKind::Video;
  if (listed(kArchiveTypes, type) ||
      std::any_of(kArchiveParents.begin(), kArchiveParents.end(),
                  [&](std::string_view parent) { return types.isA(type, parent); })) {
    return FileKind::Archive;
  }
  if (types.isA(type, "text/plain")) return FileKind::Code;
  return std::nullopt;
}

std::optional<FileKind> KindsByName::kindOf(std::string_view fileName) {
  if (!types_.ofName) return std::nullopt;
  const std::size_t dot = fileName.rfind('.');
  const bool hasExtension = dot != std::string_view::npos && dot > 0 && dot + 1 < fileName.size();
  std::string key = hasExtension ? "x" + std::string(fileName.substr(dot)) : std::string(fileName);
  if (const auto known = byKey_.find(key); known != byKey_.end()) return known->second;
  const std::optional<FileKind> kind = kindOfContentType(types_.ofName(key), types_);
  byKey_.emplace(std::move(key), kind);
  return kind;
}

}  // namespace lintrove
