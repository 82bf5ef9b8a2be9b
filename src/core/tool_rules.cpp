#include "core/tool_rules.h"

namespace lintrove {

void appendRuleArguments(std::vector<std::string>& arguments) {
  // node_modules folders hold a project's packages, never the user's own files.
  arguments.insert(arguments.end(), {"--glob", "!**/node_modules"});
}

}  // namespace lintrove
