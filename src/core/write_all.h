#pragma once
// Writing a whole text to a file descriptor.
#include <string_view>

namespace lintrove {

// Writes every byte of `bytes` to `fd`, going on after short writes and
// interruptions by a signal. False when a write fails; errno says why.
bool writeAll(int fd, std::string_view bytes);

}  // namespace lintrove
