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

std::string readWorkingDirectory() {
  char path[PATH_MAX];
  return ::getcwd(path, sizeof path) != nullptr ? std::string(path) : std::string();
}

}  // namespace

const ProcessInfo& processInfo() {
  static const ProcessInfo info{readExecutablePath(), readWorkingDirectory()};
  return info;
}

namespace {
// Taken during static initialisation, before main can change directory.
[[maybe_unused]] const ProcessInfo& capturedAtStart = processInfo();
}  // namespace

}  // namespace lintrove
