#pragma once
// The classes of `type:` in terms of the system's content types. What type a
// file name stands for is the platform's to say (a shared database of name
// patterns); which class a type falls in is decided here, the same for every
// platform that names its types the MIME way.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/query.h"

namespace lintrove {

// The platform's knowledge of content types.
struct ContentTypes {
  // The type a file of this name is taken to be, without reading it; "" when
  // nothing is known.
  std::function<std::string(std::string_view fileName)> ofName;
  // Whether `type` is `parent` or a kind of it ("text/x-python" is a kind of
  // "text/plain").
  std::function<bool(std::string_view type, std::string_view parent)> isA;
};

// Documents first: an office file is a kind of zip archive too, and plain
// text a kind of text as source code is. Never FileKind::Folder.
std::optional<FileKind> kindOfContentType(std::string_view type, const ContentTypes& types);

// The class of a file by its name: the type of its extension (of the whole
// name when it has none), looked up once per extension. One per search, on
// one thread.
class KindsByName {
 public:
  explicit KindsByName(const ContentTypes& types) : types_(types) {}

  std::optional<FileKind> kindOf(std::string_view fileName);

 private:
  const ContentTypes& types_;
  std::unordered_map<std::string, std::optional<FileKind>> byKey_;
};

}  // namespace lintrove
