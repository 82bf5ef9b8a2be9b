#include "core/program_folders.h"

#include "core/path_rules.h"

namespace lintrove {
namespace {

bool holds(std::string_view list, std::string_view folder) {
  const std::string wanted = cleanPath(folder);
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view element = list.substr(start, end - start);
    // An empty element means the working directory, never a standard folder.
    if (!element.empty() && cleanPath(element) == wanted) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::string withStandardFolders(std::string_view inherited,
                                std::span<const std::string_view> standard) {
  std::string folders(inherited);
  for (const std::string_view folder : standard) {
    if (holds(folders, folder)) continue;
    if (!folders.empty()) folders += ':';
    folders.append(folder);
  }
  return folders;
}

}  // namespace lintrove
