#include "core/name_hits.h"

#include <algorithm>
#include <functional>

#include "core/path_rules.h"
#include "core/search_scope.h"
#include "core/text_fold.h"

namespace lintrove {

std::uint64_t folderKeyOf(std::string_view folder) {
  while (folder.ends_with('/')) folder.remove_suffix(1);
  return std::hash<std::string_view>{}(folder);
}

std::uint64_t pathKeyOf(std::uint64_t folderKey, std::string_view name) {
  const std::uint64_t nameKey = std::hash<std::string_view>{}(name);
  return folderKey ^ (nameKey + 0x9e3779b97f4a7c15ULL + (folderKey << 6) + (folderKey >> 2));
}

std::uint64_t pathKeyOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return pathKeyOf(folderKeyOf({}), path);
  return pathKeyOf(folderKeyOf(path.substr(0, slash)), path.substr(slash + 1));
}

std::string NameHits::longestNameWord(const Query& query) {
  std::string longest;
  if (!query.matchesNames()) return longest;
  for (const QueryWord& word : query.words) {
    if (!word.wholePath && word.folded.size() > longest.size()) longest = word.folded;
  }
  return longest;
}

bool NameHits::isExcluded(std::string_view path) const {
  return std::any_of(setup_.excluded.begin(), setup_.excluded.end(),
                     [&](const std::string& folder) { return isWithin(path, folder); });
}

MatchClass NameHits::matchClassOf(std::string_view name, std::string_view foldedName) const {
  MatchClass best = MatchClass::Anywhere;
  for (const QueryWord& word : setup_.query.words) {
    if (word.wholePath) continue;
    const std::optional<MatchClass> match = nameMatchClass(name, foldedName, word.folded);
    if (match && *match < best) best = *match;
  }
  return best;
}

std::string_view NameHits::foldedFolderOf(std::uint64_t folderKey, std::string_view folderPath) {
  if (foldedFolder_.empty() || folderKey != foldedFolderKey_) {
    foldInto(folderPath, foldedFolder_);
    foldedFolderKey_ = folderKey;
  }
  return foldedFolder_;
}

bool NameHits::remember(std::uint64_t pathKey) {
  if (setup_.maySeeTwice && !seen_.insert(pathKey).second) return false;
  if (setup_.rememberPaths) pathKeys_.push_back(pathKey);
  return true;
}

void NameHits::finish() {
  ranked_ = best_.take();
  std::sort(pathKeys_.begin(), pathKeys_.end());
  seen_ = {};
}

bool NameHits::holds(std::string_view path) const {
  return std::binary_search(pathKeys_.begin(), pathKeys_.end(), pathKeyOf(path));
}

}  // namespace lintrove
