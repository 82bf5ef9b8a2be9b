#include <sys/stat.h>

#include <array>

#include "core/log_format.h"
#include "core/log_lines.h"
#include "core/path_rules.h"
#include "platform/search_tool.h"

namespace lintrove {
namespace {

// The folders where the system's package manager and the administrator put
// programs; the first that holds the tool wins, the first is named when none does.
constexpr std::array<std::string_view, 2> kSystemToolPaths = {"/usr/bin/rg", "/usr/local/bin/rg"};

bool exists(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0;
}

}  // namespace

std::string locateSearchTool(std::string_view executablePath,
                             const std::function<void(std::string_view)>& log) {
  const std::string executableDir = directoryOf(executablePath);
  const std::string toolPath = joinPath({executableDir, "binary", "rg"});
  log(logLine(kToolLocated, {quote(executableDir), quote(toolPath)}));
  if (exists(toolPath)) return toolPath;
  std::string fallback(kSystemToolPaths.front());
  for (const std::string_view candidate : kSystemToolPaths) {
    if (exists(std::string(candidate))) {
      fallback = candidate;
      break;
    }
  }
  log(logLine(kToolFallback, {quote(fallback)}));
  return fallback;
}

}  // namespace lintrove
