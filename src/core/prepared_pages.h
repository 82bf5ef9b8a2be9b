#pragma once
// Large arrays that a search fills at once. A system may be able to ready the
// pages of such an array for writing in one call, rather than one page fault
// per page as they are first written; start-up hands that way in, and without
// it the pages fault in as usual.

namespace lintrove {

// Readies the whole pages within [begin, end) for writing; only an optimisation.
using PagePreparer = void (*)(void* begin, void* end);

// Once at start, before the first search.
void usePagePreparer(PagePreparer preparer);

// Readies the whole pages within [begin, end) with the way handed in, if any.
void preparePagesForWriting(void* begin, void* end);

}  // namespace lintrove
