#pragma once
// inotify watches on folders: what the inotify watcher is made of, and what
// the fanotify watcher falls back on for a folder it cannot name.
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/unique_fd.h"
#include "platform/folder_watch.h"

namespace lintrove {

class InotifyMarks {
 public:
  InotifyMarks();  // throws std::system_error when inotify cannot be started
  InotifyMarks(const InotifyMarks&) = delete;
  InotifyMarks& operator=(const InotifyMarks&) = delete;

  int fd() const { return fd_.get(); }
  // The watch descriptor is the id: inotify gives one per folder already.
  WatchOutcome add(const std::string& path, bool followLink);
  void remove(WatchId folder);
  // Drops every watch.
  void removeAll();

  // The changes that a read of fd() holds, each naming its folder by the id
  // add() gave it.
  static void parse(std::string_view bytes, std::vector<FolderChange>& changes);

 private:
  UniqueFd fd_;
  std::unordered_set<int> watches_;  // maybe some the system has dropped already
};

}  // namespace lintrove
