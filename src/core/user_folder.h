#pragma once
// Folders that hold the user's own files of this program.
#include <sys/types.h>

#include <optional>
#include <string>

namespace lintrove {

// Makes `folder` and every missing folder above it with `mode` (less the
// umask); folders that exist keep their own mode. True when `folder` is a
// folder afterwards.
bool makeFolders(const std::string& folder, mode_t mode);

// Makes `folder` as makeFolders does, for files no other user may read or
// plant: it must be a folder of this user's own (not a link), and is made
// private (mode 0700) if it was not. Says why it cannot be used, if it cannot.
std::optional<std::string> makePrivateFolder(const std::string& folder);

}  // namespace lintrove
