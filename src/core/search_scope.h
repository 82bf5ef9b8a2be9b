#pragma once
// Where a search looks: one value, made once from the settings whenever they
// change, and handed to the name index and to every search alike.
#include <string>
#include <vector>

#include "core/search_settings.h"

namespace lintrove {

struct SearchScope {
  // Searched, in order; none inside another, none excluded.
  std::vector<std::string> folders;
  // Never searched, each inside a searched folder: the settings' and the
  // pseudo file systems'.
  std::vector<std::string> excluded;
  bool hiddenFiles = false;
  bool ignoredFiles = false;
  // The folder the folder button chose, which is then the only one; "" when
  // none is chosen.
  std::string chosenFolder;

  friend bool operator==(const SearchScope&, const SearchScope&) = default;
};

// The scope of the folder the folder button chose ("" for none), the settings,
// and the user's default folders, which are searched when neither names any.
// A folder inside another searched folder is searched as part of it; an
// excluded folder that holds a folder of the settings leaves it out, but not
// the folder the user chose. The pseudo file systems among `pseudoMounts` (see
// pseudo_mounts.h) below a searched folder are excluded too.
SearchScope scopeOf(const std::string& chosenFolder, const SearchSettings& settings,
                    const std::vector<std::string>& defaultFolders,
                    const std::vector<std::string>& pseudoMounts);

// Whether `path` lies in `folder` or is the folder itself, by their text.
bool isWithin(std::string_view path, std::string_view folder);

// The search tool's options that make it list the scope's files: hidden
// files, files its ignore rules leave out, and a glob that leaves out each
// excluded folder. The tool matches a glob against the path below its working
// folder (`workingFolder`, absolute), or against the whole path of a file
// outside it.
std::vector<std::string> scopeToolArguments(const SearchScope& scope,
                                            const std::string& workingFolder);

// The process's working folder, which the search tool inherits.
std::string currentWorkingFolder();

}  // namespace lintrove
