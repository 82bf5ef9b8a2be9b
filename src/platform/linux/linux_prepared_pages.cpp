#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "platform/prepared_pages.h"

namespace lintrove {

// MADV_POPULATE_WRITE came with Linux 5.14; built against older headers this does nothing,
// and a kernel that does not know it refuses the advice, which costs one call.
void populatePagesForWriting([[maybe_unused]] void* begin, [[maybe_unused]] void* end) {
#ifdef MADV_POPULATE_WRITE
  static const std::uintptr_t pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t firstPage =
      (reinterpret_cast<std::uintptr_t>(begin) + pageSize - 1) & ~(pageSize - 1);
  const std::uintptr_t endPage = reinterpret_cast<std::uintptr_t>(end) & ~(pageSize - 1);
  if (endPage > firstPage) {
    ::madvise(reinterpret_cast<void*>(firstPage), endPage - firstPage, MADV_POPULATE_WRITE);
  }
#endif
}

}  // namespace lintrove
