#include "platform/linux/glib_await.h"

#include <glib.h>

#include <future>
#include <memory>

namespace lintrove {
namespace {

struct Request {
  std::function<void(DesktopDone)> start;
  std::promise<DesktopFailure> outcome;
};

gboolean startRequest(gpointer data) {
  // Shared with `done`, which may run after the waiting caller has returned.
  std::shared_ptr<Request> request(static_cast<Request*>(data));
  auto start = std::move(request->start);
  start([request](DesktopFailure failure) { request->outcome.set_value(std::move(failure)); });
  return G_SOURCE_REMOVE;
}

}  // namespace

DesktopFailure awaitOnMainLoop(std::function<void(DesktopDone done)> start) {
  if (g_main_context_is_owner(g_main_context_default())) {
    return "the request was made on the main thread, which cannot wait for it";
  }
  auto* request = new Request{std::move(start), {}};
  std::future<DesktopFailure> outcome = request->outcome.get_future();
  g_main_context_invoke(nullptr, startRequest, request);
  return outcome.get();
}

}  // namespace lintrove
