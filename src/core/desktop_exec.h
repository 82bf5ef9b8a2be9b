#pragma once
// The Exec line of a desktop entry, written the way the freedesktop.org
// desktop entry format reads it back.
#include <string>
#include <string_view>
#include <vector>

namespace lintrove {

// One argument as an Exec line holds it: as it is when that is safe, else in
// double quotes with `"`, `` ` ``, `$` and `\` escaped; a `%` is doubled in
// either case, so that no field code can appear. The key file's own escaping
// of backslashes comes on top (GKeyFile adds it).
std::string desktopExecArgument(std::string_view argument);

// The arguments joined into one Exec value.
std::string desktopExecLine(const std::vector<std::string>& arguments);

}  // namespace lintrove
