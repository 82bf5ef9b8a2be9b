#include "core/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <string>

namespace lintrove {
namespace {

std::string timeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[16] = "00:00:00";
  if (localtime_r(&now, &local) != nullptr) std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

}  // namespace

void appendLogLine(const char* path, std::string_view message) {
  // The log sits in a world-writable folder: never follow a link planted at its
  // name, or another user could point our writes at any file we can write.
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return;

  std::string line = timeOfDay();
  line.reserve(line.size() + message.size() + 2);
  line += ' ';
  line.append(message);
  line += '\n';
  // One write per line, so lines from concurrent writers never interleave.
  [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
  ::close(fd);
}

void log(std::string_view message) { appendLogLine(kDebugLogPath, message); }

}  // namespace lintrove
