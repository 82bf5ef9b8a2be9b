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
  if (wakeFd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

NoticeReader::~NoticeReader() { ::close(wakeFd_); }

void NoticeReader::wait(int fd, std::optional<std::chrono::milliseconds> timeout,
                        const std::function<void(std::string_view)>& take) {
  pollfd waited[2] = {{fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  const int ms = timeout ? static_cast<int>(timeout->count()) : -1;
  if (::poll(waited, 2, ms) <= 0) return;
  if (waited[1].revents & POLLIN) {
    std::uint64_t count;
    [[maybe_unused]] const ssize_t ignored = ::read(wakeFd_, &count, sizeof count);
  }
  while (true) {
    const ssize_t got = ::read(fd, buffer_.data(), buffer_.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    take(std::string_view(buffer_.data(), static_cast<std::size_t>(got)));
  }
}

void NoticeReader::wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(wakeFd_, &one, sizeof one);
}

}  // namespace lintrove
