#include "core/pseudo_mounts.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include "core/path_rules.h"
#include "core/search_scope.h"

namespace lintrove {
namespace {

std::optional<std::string> realPathOf(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                         &std::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

// The part of `path` below `folder` ("a/b"), when `path` lies below it.
std::optional<std::string_view> below(std::string_view path, std::string_view folder) {
  folder = withoutTrailingSlash(folder);
  if (folder == "/") folder = "";
  if (path.size() <= folder.size() + 1 || !path.starts_with(folder) || path[folder.size()] != '/') {
    return std::nullopt;
  }
  return path.substr(folder.size() + 1);
}

}  // namespace

std::vector<std::string> pseudoMountsWithin(const std::vector<std::string>& folders,
                                            const std::vector<std::string>& pseudoMounts) {
  std::vector<std::string> within;
  for (const std::string& folder : folders) {
    // The system names a mount by its real path; the tool, by the path it was given.
    const std::optional<std::string> real = realPathOf(folder);
    if (!real) continue;
    for (const std::string& mount : pseudoMounts) {
      const std::string mountPath = cleanPath(mount);
      const std::optional<std::string_view> rest = below(mountPath, *real);
      if (!rest) continue;
      const bool insideAnother =
          std::any_of(pseudoMounts.begin(), pseudoMounts.end(), [&](const std::string& other) {
            const std::string otherPath = cleanPath(other);
            return below(mountPath, otherPath) && below(otherPath, *real);
          });
      std::string path = folder.starts_with('/') ? std::string(withoutTrailingSlash(folder))
                                                 : joinPath({currentWorkingFolder(), folder});
      appendPathElement(path, *rest);
      if (!insideAnother && std::find(within.begin(), within.end(), path) == within.end()) {
        within.push_back(std::move(path));
      }
    }
  }
  return within;
}

}  // namespace lintrove
