#pragma once
// The system's own folder watchers (see core/folder_watcher.h).
#include <memory>
#include <string>

#include "core/folder_watcher.h"

namespace lintrove {

enum class WatchMechanism {
  Best,     // fanotify where the system lets this user use it, else inotify
  Inotify,  // inotify only
};

// Never null; throws std::system_error when no mechanism can be started.
// When fanotify was wanted but refused, `whyNotFanotify` says why.
std::unique_ptr<FolderWatcher> makeFolderWatcher(WatchMechanism mechanism,
                                                 std::string& whyNotFanotify);

}  // namespace lintrove
