#include "core/path_rules.h"

#include <vector>

namespace lintrove {
namespace {

// True when cleaning would leave the path unchanged, which is the common case
// for the paths the search tool prints; it lets directoryOf skip the rebuild.
bool isAlreadyClean(std::string_view path) {
  if (path.empty()) return false;
  if (path == "/") return true;
  if (path.back() == '/') return false;
  std::size_t start = path.front() == '/' ? 1 : 0;
  while (true) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view element = path.substr(start, end - start);
    if (element.empty() || element == "." || element == "..") return false;
    if (end == path.size()) return true;
    start = end + 1;
  }
}

}  // namespace

std::string_view lastElementView(std::string_view path) {
  if (path.empty()) return ".";
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (path.empty()) return "/";
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string lastElement(std::string_view path) { return std::string(lastElementView(path)); }

std::string_view withoutTrailingSlash(std::string_view path) {
  if (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

std::string cleanPath(std::string_view path) {
  // A trailing "/" is the only difference when the rest is clean.
  const std::string_view withoutSlash = withoutTrailingSlash(path);
  if (isAlreadyClean(withoutSlash)) return std::string(withoutSlash);
  const bool rooted = !path.empty() && path.front() == '/';
  std::vector<std::string_view> kept;
  std::size_t leadingParents = 0;  // ".." elements kept at the start of a relative path
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view element = path.substr(start, end - start);
    start = end + 1;
    if (element.empty() || element == ".") continue;
    if (element == "..") {
      if (kept.size() > leadingParents) {
        kept.pop_back();
      } else if (!rooted) {
        kept.push_back(element);
        ++leadingParents;
      }
      continue;
    }
    kept.push_back(element);
  }
  std::string out = rooted ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '/';
    out.append(kept[i]);
  }
  return out.empty() ? "." : out;
}

std::optional<std::string_view> directoryOfView(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  const std::string_view directory = path.substr(0, slash);
  if (isAlreadyClean(directory)) return directory;
  return std::nullopt;
}

std::string directoryOf(std::string_view path) {
  if (const std::optional<std::string_view> view = directoryOfView(path)) return std::string(*view);
  return cleanPath(path.substr(0, path.rfind('/') + 1));
}

std::string joinPath(std::initializer_list<std::string_view> elements) {
  std::string joined;
  for (const std::string_view element : elements) {
    if (element.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined.append(element);
  }
  return cleanPath(joined);
}

}  // namespace lintrove
