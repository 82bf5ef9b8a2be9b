#pragma once
// Folders that hold the user's own files of this program.
#include <sys/types.h>

#include <string>

namespace lintrove {

// Makes `folder` and every missing folder above it with `mode` (less the
// umask); folders that exist keep their own mode. True when `folder` is a
// folder afterwards.
bool makeFolders(const std::string& folder, mode_t mode);

}  // namespace lintrove
