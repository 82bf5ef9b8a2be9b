#pragma once
// What becomes of the memory this process frees.

namespace lintrove {

// Large blocks go back to the system as soon as they are freed. A search's
// listing and answer run to tens of megabytes; an allocator that keeps such
// blocks for reuse holds them for the rest of a long run, most of which is
// spent hidden. Call it once at start, before the first search.
void returnLargeBlocksOnFree();

// What the allocator keeps of the memory freed so far goes back to the system
// now. It walks the whole heap: for after a large piece of work, not per call.
void returnFreedMemory();

}  // namespace lintrove
