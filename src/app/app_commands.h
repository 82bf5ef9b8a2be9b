#pragma once
// The product's name on the session bus and its command-line commands that
// run instead of the app.
#include <vector>

#include "platform/desktop_shell.h"

namespace lintrove {

inline constexpr const char* kApplicationId = "io.github.lintrove.Lintrove";

std::vector<ShellCommand> appCommands();

}  // namespace lintrove
