#include "platform/linux/linux_inotify_marks.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace lintrove {
namespace {

constexpr std::uint32_t kEntryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t kWatchedEvents = kEntryEvents | IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB |
                                         IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

UniqueFd openInotify() { return UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)); }

}  // namespace

InotifyMarks::InotifyMarks() : fd_(openInotify()) {
  if (!fd_) throw std::system_error(errno, std::generic_category(), "inotify_init1");
}

WatchOutcome InotifyMarks::add(const std::string& path, bool followLink) {
  const int wd = ::inotify_add_watch(fd_.get(), path.c_str(),
                                     kWatchedEvents | (followLink ? 0 : IN_DONT_FOLLOW));
  if (wd < 0) {
    return {errno == ENOSPC ? WatchOutcome::Status::LimitReached : WatchOutcome::Status::Failed};
  }
  watches_.insert(wd);
  return {WatchOutcome::Status::Watching, static_cast<WatchId>(wd)};
}

void InotifyMarks::remove(WatchId folder) {
  ::inotify_rm_watch(fd_.get(), static_cast<int>(folder));
  watches_.erase(static_cast<int>(folder));
}

// A new descriptor drops every watch at once; without one (the process or the
// user out of descriptors) the watches are removed one by one.
void InotifyMarks::removeAll() {
  if (UniqueFd fresh = openInotify()) {
    fd_ = std::move(fresh);
  } else {
    for (const int wd : watches_) ::inotify_rm_watch(fd_.get(), wd);
  }
  watches_.clear();
}

void InotifyMarks::parse(std::string_view bytes, std::vector<FolderChange>& changes) {
  std::size_t at = 0;
  while (at + sizeof(inotify_event) <= bytes.size()) {
    inotify_event event;
    std::memcpy(&event, bytes.data() + at, sizeof event);
    const std::string name(bytes.data() + at + sizeof event,
                           ::strnlen(bytes.data() + at + sizeof event, event.len));
    at += sizeof event + event.len;
    const WatchId folder = static_cast<WatchId>(event.wd);
    const bool isFolder = (event.mask & IN_ISDIR) != 0;
    if (event.mask & IN_Q_OVERFLOW) {
      changes.push_back({FolderChange::Kind::Overflow, 0, {}, false});
    } else if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
      changes.push_back({FolderChange::Kind::FolderGone, folder, {}, true});
    } else if (event.mask & kEntryEvents) {
      changes.push_back({FolderChange::Kind::Entry, folder, name, isFolder});
    } else if (event.mask & IN_CLOSE_WRITE) {
      changes.push_back({FolderChange::Kind::Written, folder, name, isFolder});
    } else if (event.mask & IN_MODIFY) {
      changes.push_back({FolderChange::Kind::Modified, folder, name, isFolder});
    } else if (event.mask & IN_ATTRIB) {
      changes.push_back({FolderChange::Kind::Attributes, folder, name, isFolder});
    }
  }
}

}  // namespace lintrove
