#include "app/app_commands.h"

namespace lintrove {

std::vector<ShellCommand> appCommands() { return {}; }

}  // namespace lintrove
