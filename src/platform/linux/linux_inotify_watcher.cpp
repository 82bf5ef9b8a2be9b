#include "platform/linux/linux_folder_watchers.h"
#include "platform/linux/linux_inotify_marks.h"
#include "platform/linux/linux_notice_reader.h"

namespace lintrove {
namespace {

class InotifyWatcher final : public FolderWatcher {
 public:
  std::string_view mechanism() const override { return "inotify"; }
  std::size_t systemLimit() const override {
    return readSystemNumber("/proc/sys/fs/inotify/max_user_watches");
  }

  WatchOutcome watch(const std::string& path, bool followLink) override {
    return marks_.add(path, followLink);
  }
  void unwatch(WatchId folder) override { marks_.remove(folder); }
  void unwatchAll() override { marks_.removeAll(); }

  std::vector<FolderChange> wait(std::optional<std::chrono::milliseconds> timeout) override {
    std::vector<FolderChange> changes;
    reader_.wait({marks_.fd()}, timeout, [&changes](std::size_t, std::string_view bytes) {
      InotifyMarks::parse(bytes, changes);
    });
    return changes;
  }

  void wake() override { reader_.wake(); }

 private:
  InotifyMarks marks_;
  NoticeReader reader_;
};

}  // namespace

std::unique_ptr<FolderWatcher> makeInotifyWatcher() { return std::make_unique<InotifyWatcher>(); }

}  // namespace lintrove
