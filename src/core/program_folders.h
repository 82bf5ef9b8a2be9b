#pragma once
// The folders in which programs are looked up by name (the PATH value).
#include <span>
#include <string>
#include <string_view>

namespace lintrove {

// `inherited` (a ":"-separated list) as it stands, followed by each folder of
// `standard` it does not hold yet, in order. A folder counts as held whatever
// trailing "/" either spelling has.
std::string withStandardFolders(std::string_view inherited,
                                std::span<const std::string_view> standard);

}  // namespace lintrove
