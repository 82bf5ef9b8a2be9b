#pragma once
// Large arrays that a search fills at once.

namespace lintrove {

// Asks the system for the whole pages within [begin, end) ready for writing,
// in one call rather than one page fault per page as they are first written.
// Only an optimisation: a backend without such a request does nothing, and the
// pages fault in as usual.
void preparePagesForWriting(void* begin, void* end);

}  // namespace lintrove
