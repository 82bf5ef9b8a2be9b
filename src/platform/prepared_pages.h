#pragma once
// Readying large arrays' pages for writing (see core/prepared_pages.h).

namespace lintrove {

// Asks the system for the whole pages within [begin, end) ready for writing,
// in one call; a PagePreparer. A backend without such a request does nothing.
void populatePagesForWriting(void* begin, void* end);

}  // namespace lintrove
