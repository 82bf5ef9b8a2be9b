#pragma once
// The desktop's list of recently used files, which every application that
// opens files adds to (the freedesktop.org bookmark file).
#include <string>
#include <vector>

#include "core/use_times.h"

namespace lintrove {

// The local files in the list at `path` (see recentlyUsedListPath()), each
// with its latest use: added, modified or visited. Empty when there is no
// list or it cannot be read.
std::vector<FileUse> readRecentlyUsedList(const std::string& path);

}  // namespace lintrove
