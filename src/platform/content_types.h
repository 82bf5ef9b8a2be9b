#pragma once
// The system's database of content types, which names the type of a file by
// its name (for the `type:` filter).
#include "core/file_kind.h"

namespace lintrove {

ContentTypes systemContentTypes();

}  // namespace lintrove
