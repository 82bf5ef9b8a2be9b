#include <limits.h>
#include <unistd.h>

#include "platform/process_info.h"

namespace lintrove {
namespace {

std::string readExecutablePath() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) return {};
  return std::string(path, static_cast<std::size_t>(length));
}

}  // namespace

const std::string& executablePath() {
  static const std::string path = readExecutablePath();
  return path;
}

}  // namespace lintrove
