#pragma once
// Facts about this process.

#include <string>

namespace lintrove {

// The running executable's absolute path as the system reports it; empty when
// unknown. Read once, at the first call.
const std::string& executablePath();

}  // namespace lintrove
