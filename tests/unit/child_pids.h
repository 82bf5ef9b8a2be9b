#pragma once
// Process ids that test children wrote to a file, one a line.
#include <sys/types.h>

#include <fstream>
#include <string>
#include <vector>

namespace lintrove::testing {

inline std::vector<pid_t> readPids(const std::string& path) {
  std::ifstream in(path);
  std::vector<pid_t> pids;
  for (pid_t pid = 0; in >> pid;) pids.push_back(pid);
  return pids;
}

}  // namespace lintrove::testing
