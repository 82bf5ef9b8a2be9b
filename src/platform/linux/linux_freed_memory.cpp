#include <malloc.h>

#include "platform/freed_memory.h"

namespace lintrove {

void returnLargeBlocksOnFree() {
  // glibc raises its threshold for mapping blocks of their own to the largest
  // block freed so far, after which every search's buffers come from the heap
  // and stay there (about 40 MiB after a 200,000-record answer). A fixed
  // threshold keeps blocks from 1 MiB up in mappings that are undone on free.
  constexpr int kLargeBlockBytes = 1 << 20;
  mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
}

// Small blocks stay below the threshold, and the pages they free inside
// each thread's heap are kept for reuse: after the index's listing of 300,000
// files about 16 MiB of them.
void returnFreedMemory() { malloc_trim(0); }

}  // namespace lintrove
