#include "platform/linux/linux_notice_reader.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace lintrove {
namespace {

// Room for a few thousand notices per read.
constexpr std::size_t kBufferBytes = 256 * 1024;

}  // namespace

NoticeReader::NoticeReader()
    : wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), buffer_(kBufferBytes) {
  if (!wakeFd_) throw std::system_error(errno, std::generic_category(), "eventfd");
}

void NoticeReader::wait(const std::vector<int>& fds,
                        std::optional<std::chrono::milliseconds> timeout,
                        const std::function<void(std::size_t, std::string_view)>& take) {
  std::vector<pollfd> waited;
  for (const int fd : fds) waited.push_back({fd, POLLIN, 0});
  waited.push_back({wakeFd_.get(), POLLIN, 0});
  const int ms = timeout ? static_cast<int>(timeout->count()) : -1;
  if (::poll(waited.data(), waited.size(), ms) <= 0) return;
  if (waited.back().revents & POLLIN) {
    std::uint64_t count;
    [[maybe_unused]] const ssize_t ignored = ::read(wakeFd_.get(), &count, sizeof count);
  }
  for (std::size_t source = 0; source < fds.size(); ++source) {
    while (true) {
      const ssize_t got = ::read(fds[source], buffer_.data(), buffer_.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      take(source, std::string_view(buffer_.data(), static_cast<std::size_t>(got)));
    }
  }
}

void NoticeReader::wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(wakeFd_.get(), &one, sizeof one);
}

}  // namespace lintrove
