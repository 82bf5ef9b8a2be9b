#include <fstream>

#include "platform/linux/linux_folder_watchers.h"

namespace lintrove {

std::size_t readSystemNumber(const char* path) {
  std::size_t number = 0;
  std::ifstream(path) >> number;
  return number;
}

std::unique_ptr<FolderWatcher> makeFolderWatcher(WatchMechanism mechanism,
                                                 std::string& whyNotFanotify) {
  if (mechanism == WatchMechanism::Best) {
    if (auto watcher = makeFanotifyWatcher(whyNotFanotify)) return watcher;
  }
  return makeInotifyWatcher();
}

}  // namespace lintrove
