#pragma once
// The two Linux mechanisms behind makeFolderWatcher.
#include <memory>
#include <string>

#include "platform/folder_watch.h"

namespace lintrove {

// Throws std::system_error when inotify cannot be started.
std::unique_ptr<FolderWatcher> makeInotifyWatcher();
// Null when the system refuses fanotify with names to this user (kernels
// before 5.13 ask for privileges); `why` then says why.
std::unique_ptr<FolderWatcher> makeFanotifyWatcher(std::string& why);

// A number from a /proc/sys file; 0 when it cannot be read.
std::size_t readSystemNumber(const char* path);

}  // namespace lintrove
