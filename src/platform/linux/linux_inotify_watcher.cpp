#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/linux/linux_folder_watchers.h"
#include "platform/linux/linux_notice_reader.h"

namespace lintrove {
namespace {

constexpr std::uint32_t kEntryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t kWatchedEvents =
    kEntryEvents | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

int openInotify() {
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "inotify_init1");
  return fd;
}

// An inotify watch descriptor is already one per folder: it is the id.
class InotifyWatcher final : public FolderWatcher {
 public:
  InotifyWatcher() : fd_(openInotify()) {}
  ~InotifyWatcher() override { ::close(fd_); }

  std::string_view mechanism() const override { return "inotify"; }
  std::size_t systemLimit() const override {
    return readSystemNumber("/proc/sys/fs/inotify/max_user_watches");
  }

  WatchOutcome watch(const std::string& path, bool followLink) override {
    const int wd =
        ::inotify_add_watch(fd_, path.c_str(), kWatchedEvents | (followLink ? 0 : IN_DONT_FOLLOW));
    if (wd >= 0) return {WatchOutcome::Status::Watching, static_cast<WatchId>(wd)};
    return {errno == ENOSPC ? WatchOutcome::Status::LimitReached : WatchOutcome::Status::Failed};
  }

  void unwatch(WatchId folder) override { ::inotify_rm_watch(fd_, static_cast<int>(folder)); }

  // A new descriptor drops every watch at once.
  void unwatchAll() override {
    ::close(fd_);
    fd_ = openInotify();
  }

  std::vector<FolderChange> wait(std::optional<std::chrono::milliseconds> timeout) override {
    std::vector<FolderChange> changes;
    reader_.wait(fd_, timeout, [&changes](std::string_view bytes) { parse(bytes, changes); });
    return changes;
  }

  void wake() override { reader_.wake(); }

 private:
  static void parse(std::string_view bytes, std::vector<FolderChange>& changes) {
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
      }
    }
  }

  int fd_;
  NoticeReader reader_;
};

}  // namespace

std::unique_ptr<FolderWatcher> makeInotifyWatcher() { return std::make_unique<InotifyWatcher>(); }

}  // namespace lintrove
