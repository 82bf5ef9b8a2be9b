#include "core/prepared_pages.h"

#include <atomic>

namespace lintrove {
namespace {

std::atomic<PagePreparer> installed{nullptr};

}  // namespace

void usePagePreparer(PagePreparer preparer) { installed.store(preparer); }

void preparePagesForWriting(void* begin, void* end) {
  if (const PagePreparer preparer = installed.load(std::memory_order_relaxed)) {
    preparer(begin, end);
  }
}

}  // namespace lintrove
