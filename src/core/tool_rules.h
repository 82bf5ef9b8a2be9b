#pragma once
// The rules the search tool applies beyond its own (hidden entries, ignore
// files), written once for every run of it: the search's passes and the name
// index's listings then agree on which files there are.
#include <string>
#include <vector>

namespace lintrove {

// Appends the arguments that apply the rules to a run of the tool.
void appendRuleArguments(std::vector<std::string>& arguments);

}  // namespace lintrove
