#pragma once
// The system's pseudo file systems: views of the kernel (its processes, devices
// and settings) mounted as folders, such as /proc and /sys. They hold none of the
// user's files, and some of their files never end or change as they are read.
#include <string>
#include <vector>

namespace lintrove {

// Where each is mounted, as an absolute path; none when the system does not say.
std::vector<std::string> pseudoFileSystemMounts();

}  // namespace lintrove
