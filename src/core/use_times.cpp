#include "core/use_times.h"

#include <algorithm>

#include "core/path_rules.h"

namespace lintrove {

UseTimes::UseTimes(std::initializer_list<const std::vector<FileUse>*> lists) {
  for (const std::vector<FileUse>* list : lists) {
    for (const FileUse& use : *list) {
      const auto [entry, added] = byPath_.try_emplace(use.path, use.usedAt);
      if (!added) entry->second = std::max(entry->second, use.usedAt);
    }
  }
  // The keys stay where they are while the map lives.
  for (const auto& [path, usedAt] : byPath_) names_.insert(lastElementView(path));
}

}  // namespace lintrove
