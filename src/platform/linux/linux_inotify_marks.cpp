#include "platform/linux/linux_inotify_marks.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace lintrove {
namespace {

constexpr std::uint32_t kEntryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t kWatchedEvents =
    kEntryEvents | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

int openInotify() {
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "inotify_init1");
  return fd;
}

}  // namespace

InotifyMarks::InotifyMarks() : fd_(openInotify()) {}

InotifyMarks::~InotifyMarks() { ::close(fd_); }

WatchOutcome InotifyMarks::add(const std::string& path, bool followLink) {
  const int wd =
      ::inotify_add_watch(fd_, path.c_str(), kWatchedEvents | (followLink ? 0 : IN_DONT_FOLLOW));
  if (wd >= 0) return {WatchOutcome::Status::Watching, static_cast<WatchId>(wd)};
  return {errno == ENOSPC ? WatchOutcome::Status::LimitReached : WatchOutcome::Status::Failed};
}

void InotifyMarks::remove(WatchId folder) { ::inotify_rm_watch(fd_, static_cast<int>(folder)); }

// A new descriptor drops every watch at once; the old one stays if none can
// be made, and its watches are removed one by one by the kernel as it closes.
void InotifyMarks::removeAll() {
  const int fresh = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fresh < 0) return;
  ::close(fd_);
  fd_ = fresh;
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
    } else if (event.mask & IN_ATTRIB) {
      changes.push_back({FolderChange::Kind::Attributes, folder, name, isFolder});
    }
  }
}

}  // namespace lintrove
