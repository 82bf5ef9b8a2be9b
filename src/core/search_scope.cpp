#include "core/search_scope.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/path_rules.h"
#include "core/pseudo_mounts.h"

namespace lintrove {
namespace {

bool withinAny(const std::string& path, const std::vector<std::string>& folders) {
  return std::any_of(folders.begin(), folders.end(),
                     [&](const std::string& folder) { return isWithin(path, folder); });
}

// A path as a glob that matches it alone: the glob's special characters are
// escaped, as the tool's globs allow on this system.
std::string literalGlob(std::string_view path) {
  std::string glob;
  for (const char c : path) {
    if (std::string_view("\\*?[]{}!").find(c) != std::string_view::npos) glob += '\\';
    glob += c;
  }
  return glob;
}

}  // namespace

std::vector<std::string> scopeToolArguments(const SearchScope& scope,
                                            const std::string& workingFolder) {
  std::vector<std::string> arguments;
  if (scope.hiddenFiles) arguments.push_back("--hidden");
  if (scope.ignoredFiles) arguments.push_back("--no-ignore");
  for (const std::string& folder : scope.excluded) {
    // A leading "/" anchors the glob: at the working folder when the path lies
    // below it, else at the start of the whole path.
    std::string_view anchored = folder;
    if (isWithin(folder, workingFolder) && folder != workingFolder) {
      anchored.remove_prefix(workingFolder == "/" ? 1 : workingFolder.size() + 1);
    }
    arguments.push_back("--glob");
    arguments.push_back("!/" + literalGlob(anchored));
  }
  return arguments;
}

std::string currentWorkingFolder() {
  std::string folder(4096, '\0');
  while (::getcwd(folder.data(), folder.size()) == nullptr) {
    if (errno != ERANGE) return "/";
    folder.resize(folder.size() * 2);
  }
  folder.resize(folder.find('\0'));
  return folder;
}

bool isWithin(std::string_view path, std::string_view folder) {
  if (!path.starts_with(folder)) return false;
  return path.size() == folder.size() || folder.ends_with('/') || path[folder.size()] == '/';
}

SearchScope scopeOf(const std::string& chosenFolder, const SearchSettings& settings,
                    const std::vector<std::string>& defaultFolders,
                    const std::vector<std::string>& pseudoMounts) {
  std::vector<std::string> wanted;
  if (!chosenFolder.empty()) {
    wanted = {chosenFolder};
  } else {
    wanted = settings.folders.empty() ? defaultFolders : settings.folders;
  }
  SearchScope scope;
  if (!chosenFolder.empty()) {
    scope.chosenFolder = chosenFolder.starts_with('/') ? cleanPath(chosenFolder) : chosenFolder;
  }
  scope.hiddenFiles = settings.hiddenFiles;
  scope.ignoredFiles = settings.ignoredFiles;
  std::vector<std::string> excluded;
  for (const std::string& folder : settings.excluded) excluded.push_back(cleanPath(folder));
  for (const std::string& given : wanted) {
    // A relative folder (one given on a command line) is kept as it is.
    std::string folder = given.starts_with('/') ? cleanPath(given) : given;
    // The folder the user chose is searched even inside an excluded one.
    if (chosenFolder.empty() && withinAny(folder, excluded)) continue;
    std::erase_if(scope.folders, [&](const std::string& kept) { return isWithin(kept, folder); });
    if (!withinAny(folder, scope.folders)) scope.folders.push_back(std::move(folder));
  }
  for (std::string& folder : excluded) {
    if (withinAny(folder, scope.folders) &&
        std::find(scope.excluded.begin(), scope.excluded.end(), folder) == scope.excluded.end()) {
      scope.excluded.push_back(std::move(folder));
    }
  }
  for (std::string& mount : pseudoMountsWithin(scope.folders, pseudoMounts)) {
    if (!withinAny(mount, scope.excluded)) scope.excluded.push_back(std::move(mount));
  }
  return scope;
}

}  // namespace lintrove
