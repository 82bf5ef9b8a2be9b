#include <glib.h>

#include <chrono>
#include <thread>

#include "platform/run_loop.h"

namespace lintrove {

void startRunLoopTask() {
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }).detach();
}

}  // namespace lintrove
