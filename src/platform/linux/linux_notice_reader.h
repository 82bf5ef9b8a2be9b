#pragma once
// What the inotify and fanotify watchers share: waiting on their descriptors
// together with a wake-up descriptor, then reading every queued notice.
#include <chrono>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/unique_fd.h"

namespace lintrove {

class NoticeReader {
 public:
  NoticeReader();  // throws std::system_error when no wake-up descriptor can be made
  NoticeReader(const NoticeReader&) = delete;
  NoticeReader& operator=(const NoticeReader&) = delete;

  // Waits until one of `fds` can be read, wake() is called or `timeout`
  // passes, then reads each of `fds` (opened non-blocking) until it is empty,
  // handing each read's bytes, which hold whole notices, to `take` with the
  // index of its descriptor.
  void wait(const std::vector<int>& fds, std::optional<std::chrono::milliseconds> timeout,
            const std::function<void(std::size_t, std::string_view)>& take);
  void wake();

 private:
  UniqueFd wakeFd_;
  std::vector<char> buffer_;
};

}  // namespace lintrove
