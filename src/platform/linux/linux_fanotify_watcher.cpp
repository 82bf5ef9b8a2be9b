#include <fcntl.h>
#include <sys/fanotify.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "core/unique_fd.h"
#include "platform/linux/linux_folder_watchers.h"
#include "platform/linux/linux_inotify_marks.h"
#include "platform/linux/linux_notice_reader.h"

namespace lintrove {
namespace {

constexpr std::uint64_t kEntryEvents = FAN_CREATE | FAN_DELETE | FAN_MOVED_FROM | FAN_MOVED_TO;
constexpr std::uint64_t kWatchedEvents = kEntryEvents | FAN_CLOSE_WRITE | FAN_MODIFY | FAN_ATTRIB |
                                         FAN_DELETE_SELF | FAN_MOVE_SELF | FAN_ONDIR |
                                         FAN_EVENT_ON_CHILD;

// The ids of folders that inotify watches for the fanotify watcher.
constexpr WatchId kByInotify = WatchId{1} << 63;

// How fanotify refuses a folder on a file system that cannot name its folders
// by a file handle (ramfs, procfs, some FUSE and 9p mounts).
bool cannotName(int error) { return error == EOPNOTSUPP || error == ENODEV || error == EXDEV; }

UniqueFd openFanotify() {
  return UniqueFd(::fanotify_init(
      FAN_CLASS_NOTIF | FAN_REPORT_DFID_NAME | FAN_NONBLOCK | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC));
}

// A folder as fanotify names it: the file system's id and the folder's file
// handle, which stay with the folder when it is renamed.
std::string folderKey(const __kernel_fsid_t& fsid, const file_handle& handle,
                      const unsigned char* bytes) {
  std::string key(reinterpret_cast<const char*>(&fsid), sizeof fsid);
  key.append(reinterpret_cast<const char*>(&handle.handle_type), sizeof handle.handle_type);
  key.append(reinterpret_cast<const char*>(bytes), handle.handle_bytes);
  return key;
}

std::optional<std::string> keyOfPath(const std::string& path, bool followLink) {
  struct statfs system;
  if (::statfs(path.c_str(), &system) != 0) return std::nullopt;
  union {
    file_handle handle;
    char room[sizeof(file_handle) + MAX_HANDLE_SZ];
  } buffer;
  buffer.handle.handle_bytes = MAX_HANDLE_SZ;
  int mountId;
  if (::name_to_handle_at(AT_FDCWD, path.c_str(), &buffer.handle, &mountId,
                          followLink ? AT_SYMLINK_FOLLOW : 0) != 0) {
    return std::nullopt;
  }
  __kernel_fsid_t fsid;
  static_assert(sizeof fsid == sizeof system.f_fsid);
  std::memcpy(&fsid, &system.f_fsid, sizeof fsid);
  return folderKey(fsid, buffer.handle, buffer.handle.f_handle);
}

// Marks on folders (inode marks), the one kind an unprivileged user may set.
// Notices name a folder by its file handle, so each watched folder's handle
// maps to its id. A folder that has no handle would get notices that cannot
// be told apart: inotify watches it instead.
class FanotifyWatcher final : public FolderWatcher {
 public:
  explicit FanotifyWatcher(UniqueFd fd) : fd_(std::move(fd)) {}

  std::string_view mechanism() const override { return "fanotify"; }
  std::size_t systemLimit() const override {
    return readSystemNumber("/proc/sys/fs/fanotify/max_user_marks");
  }

  WatchOutcome watch(const std::string& path, bool followLink) override {
    const unsigned int flags = FAN_MARK_ONLYDIR | (followLink ? 0 : FAN_MARK_DONT_FOLLOW);
    if (::fanotify_mark(fd_.get(), FAN_MARK_ADD | flags, kWatchedEvents, AT_FDCWD, path.c_str()) !=
        0) {
      const int error = errno;
      if (error == ENOSPC) return {WatchOutcome::Status::LimitReached};
      return cannotName(error) ? watchByInotify(path, followLink)
                               : WatchOutcome{WatchOutcome::Status::Failed};
    }
    const std::optional<std::string> key = keyOfPath(path, followLink);
    if (!key) {
      ::fanotify_mark(fd_.get(), FAN_MARK_REMOVE | flags, kWatchedEvents, AT_FDCWD, path.c_str());
      return watchByInotify(path, followLink);
    }
    const auto [known, added] = idsByKey_.try_emplace(*key, nextId_);
    if (added) watched_[nextId_++] = {*key, path, followLink};
    return {WatchOutcome::Status::Watching, known->second};
  }

  // The mark is removed through the folder's path, and only while that path
  // still leads to the same folder: a folder moved out of sight keeps its
  // mark until it is deleted, and its notices are dropped.
  void unwatch(WatchId folder) override {
    if (folder & kByInotify) {
      if (byInotify_) byInotify_->remove(folder & ~kByInotify);
      return;
    }
    const auto found = watched_.find(folder);
    if (found == watched_.end()) return;
    const Watched& watched = found->second;
    if (keyOfPath(watched.path, watched.followLink) == watched.key) {
      const unsigned int flags =
          FAN_MARK_REMOVE | FAN_MARK_ONLYDIR | (watched.followLink ? 0 : FAN_MARK_DONT_FOLLOW);
      ::fanotify_mark(fd_.get(), flags, kWatchedEvents, AT_FDCWD, watched.path.c_str());
    }
    idsByKey_.erase(watched.key);
    watched_.erase(found);
  }

  // A new descriptor drops every mark at once.
  void unwatchAll() override {
    byInotify_.reset();
    UniqueFd fresh = openFanotify();
    if (!fresh) {
      for (auto at = watched_.begin(); at != watched_.end();) unwatch((at++)->first);
      return;
    }
    fd_ = std::move(fresh);
    watched_.clear();
    idsByKey_.clear();
  }

  std::vector<FolderChange> wait(std::optional<std::chrono::milliseconds> timeout) override {
    std::vector<FolderChange> changes;
    std::vector<int> fds = {fd_.get()};
    if (byInotify_) fds.push_back(byInotify_->fd());
    reader_.wait(fds, timeout, [&](std::size_t source, std::string_view bytes) {
      if (source == 0) return parse(bytes, changes);
      const std::size_t first = changes.size();
      InotifyMarks::parse(bytes, changes);
      for (std::size_t i = first; i < changes.size(); ++i) {
        if (changes[i].kind != FolderChange::Kind::Overflow) changes[i].folder |= kByInotify;
      }
    });
    return changes;
  }

  void wake() override { reader_.wake(); }

 private:
  struct Watched {
    std::string key;
    std::string path;
    bool followLink;
  };

  WatchOutcome watchByInotify(const std::string& path, bool followLink) {
    if (!byInotify_) {
      try {
        byInotify_.emplace();
      } catch (const std::system_error&) {
        return {WatchOutcome::Status::Failed};
      }
    }
    WatchOutcome outcome = byInotify_->add(path, followLink);
    if (outcome.status == WatchOutcome::Status::Watching) {
      outcome.id |= kByInotify;
      outcome.note = "its file system gives fanotify no file handles, so inotify watches it";
    }
    return outcome;
  }

  void parse(std::string_view bytes, std::vector<FolderChange>& changes) const {
    std::size_t at = 0;
    while (at + sizeof(fanotify_event_metadata) <= bytes.size()) {
      fanotify_event_metadata event;
      std::memcpy(&event, bytes.data() + at, sizeof event);
      if (event.vers != FANOTIFY_METADATA_VERSION || event.event_len < sizeof event ||
          at + event.event_len > bytes.size()) {
        changes.push_back({FolderChange::Kind::Overflow, 0, {}, false});
        return;
      }
      const std::string_view record = bytes.substr(at, event.event_len);
      at += event.event_len;
      if (event.mask & FAN_Q_OVERFLOW) {
        changes.push_back({FolderChange::Kind::Overflow, 0, {}, false});
        continue;
      }
      readRecord(event.mask, record.substr(event.metadata_len), changes);
    }
  }

  // The first information record names the folder (and the entry).
  void readRecord(std::uint64_t mask, std::string_view info,
                  std::vector<FolderChange>& changes) const {
    fanotify_event_info_fid fid;
    if (info.size() < sizeof fid + sizeof(file_handle)) return;
    std::memcpy(&fid, info.data(), sizeof fid);
    if (fid.hdr.info_type != FAN_EVENT_INFO_TYPE_DFID_NAME &&
        fid.hdr.info_type != FAN_EVENT_INFO_TYPE_DFID) {
      return;
    }
    if (fid.hdr.len > info.size()) return;
    const std::string_view handleBytes = info.substr(sizeof fid, fid.hdr.len - sizeof fid);
    file_handle handle;
    std::memcpy(&handle, handleBytes.data(), sizeof handle);
    if (sizeof handle + handle.handle_bytes > handleBytes.size()) return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(handleBytes.data() + sizeof handle);
    const auto known = idsByKey_.find(folderKey(fid.fsid, handle, bytes));
    const bool isFolder = (mask & FAN_ONDIR) != 0;
    if (known == idsByKey_.end()) {
      // A folder's own change is named by the folder's handle, also when the
      // notice comes through the mark on its parent: one that could not be
      // marked (being unreadable) is not known by its handle.
      if ((mask & FAN_ATTRIB) && isFolder) {
        changes.push_back({FolderChange::Kind::Attributes, kUnknownFolder, {}, true});
      }
      return;
    }
    std::string name;
    if (fid.hdr.info_type == FAN_EVENT_INFO_TYPE_DFID_NAME) {
      const std::string_view rest = handleBytes.substr(sizeof handle + handle.handle_bytes);
      name.assign(rest.data(), ::strnlen(rest.data(), rest.size()));
    }
    if (mask & (FAN_DELETE_SELF | FAN_MOVE_SELF)) {
      changes.push_back({FolderChange::Kind::FolderGone, known->second, {}, true});
    } else if (mask & kEntryEvents) {
      changes.push_back({FolderChange::Kind::Entry, known->second, name, isFolder});
    } else if ((mask & FAN_CLOSE_WRITE) && !name.empty() && name != ".") {
      changes.push_back({FolderChange::Kind::Written, known->second, name, isFolder});
    } else if ((mask & FAN_MODIFY) && !name.empty() && name != ".") {
      changes.push_back({FolderChange::Kind::Modified, known->second, name, isFolder});
    } else if (mask & FAN_ATTRIB) {
      // The folder's own change is named ".".
      if (name == ".") name.clear();
      changes.push_back({FolderChange::Kind::Attributes, known->second, name, isFolder});
    }
  }

  UniqueFd fd_;
  std::optional<InotifyMarks> byInotify_;
  NoticeReader reader_;
  std::unordered_map<std::string, WatchId> idsByKey_;
  std::unordered_map<WatchId, Watched> watched_;
  WatchId nextId_ = 1;
};

}  // namespace

std::unique_ptr<FolderWatcher> makeFanotifyWatcher(std::string& why) {
  UniqueFd fd = openFanotify();
  if (!fd) {
    why = std::string("fanotify_init: ") + std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<FanotifyWatcher>(std::move(fd));
}

}  // namespace lintrove
