#pragma once
// Facts about this process as they were when it started.
#include <string>

namespace lintrove {

struct ProcessInfo {
  std::string executablePath;  // as the system reports it; empty when unknown
  std::string startupDir;      // working directory at start; empty when unknown
};

// Captured once before main runs, so a later change of directory does not show.
const ProcessInfo& processInfo();

}  // namespace lintrove
