#pragma once
// How the embedded page files map onto the addresses the web view asks for.
#include <optional>
#include <string>
#include <string_view>

namespace lintrove {

// The folder of addresses whose last part is a file's name, answered with
// the picture the desktop shows for files so named: "/file-icon/NAME".
inline constexpr std::string_view kFileIconFolder = "/file-icon/";

struct PageFileRequest {
  bool index = false;                  // the index document, with the bridge in place
  std::string relative;                // otherwise the file below the page root
  std::optional<std::string> iconFor;  // or the picture for files of this name
};

// What an address path asks for; nothing for a path that can name no page file
// (empty segments, "." or "..", a NUL) nor a file's picture, which is answered
// with 404.
std::optional<PageFileRequest> classifyPagePath(std::string_view decodedPath);

// A content type fitting the file's name.
std::string contentTypeFor(std::string_view path);

}  // namespace lintrove
