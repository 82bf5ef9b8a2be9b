#pragma once
// The pseudo file systems (see platform/pseudo_file_systems.h) inside the
// searched folders, which every search and the name index leave out: with "/"
// chosen, /proc, /sys and /dev.
#include <string>
#include <vector>

namespace lintrove {

// The mount points among `pseudoMounts` (absolute, as the system names them)
// that lie inside one of `folders`, below the folder itself, as the search
// tool meets them: the folder's path as given (a relative one joined to the
// working folder, at which the tool anchors its globs), then the names below
// it. One inside another listed is left out, as is each folder that cannot be
// resolved.
std::vector<std::string> pseudoMountsWithin(const std::vector<std::string>& folders,
                                            const std::vector<std::string>& pseudoMounts);

}  // namespace lintrove
