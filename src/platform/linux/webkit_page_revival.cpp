#include "platform/linux/webkit_page_revival.h"

#include <iostream>

namespace lintrove {
namespace {

using Clock = std::chrono::steady_clock;

// The wait before the first reload, doubled for each end in a row after it.
constexpr std::chrono::milliseconds kFirstWait{500};
// Reloads in a row before giving up: waits of 0.5, 1, 2 and 4 s.
constexpr int kMostReloads = 4;
// An end this long after the last load starts a new row.
constexpr std::chrono::seconds kSettled{60};

}  // namespace

PageRevival::PageRevival(GtkWindow* window, WebKitWebView* view) : window_(window), view_(view) {
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&PageRevival::onTerminated), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(&PageRevival::onMapped), this);
}

PageRevival::~PageRevival() {
  if (reloadDue_ != 0) g_source_remove(reloadDue_);
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(window_, this);
}

void PageRevival::onTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                               gpointer self) {
  auto& revival = *static_cast<PageRevival*>(self);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || revival.reloadDue_ != 0) return;
  const bool soon = Clock::now() - revival.lastLoad_ < kSettled;
  revival.endsInARow_ = soon ? revival.endsInARow_ + 1 : 1;
  const char* what = reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "ran out of memory";
  if (revival.endsInARow_ > kMostReloads) {
    if (!revival.gaveUp_) {
      std::cerr << "The page's web process " << what << " " << revival.endsInARow_
                << " times in a row; the page is loaded again when the window is next shown\n";
    }
    revival.gaveUp_ = true;
    return;
  }
  const auto wait = kFirstWait * (1 << (revival.endsInARow_ - 1));
  std::cerr << "The page's web process " << what << "; loading the page again in "
            << std::chrono::duration<double>(wait).count() << " s\n";
  revival.reloadDue_ =
      g_timeout_add(static_cast<guint>(wait.count()), &PageRevival::onReloadDue, &revival);
}

gboolean PageRevival::onReloadDue(gpointer self) {
  auto& revival = *static_cast<PageRevival*>(self);
  revival.reloadDue_ = 0;
  revival.reload();
  return G_SOURCE_REMOVE;
}

gboolean PageRevival::onMapped(GtkWidget*, GdkEvent*, gpointer self) {
  auto& revival = *static_cast<PageRevival*>(self);
  if (revival.gaveUp_) {
    revival.gaveUp_ = false;
    revival.endsInARow_ = 0;
    revival.reload();
  }
  return FALSE;
}

void PageRevival::reload() {
  lastLoad_ = Clock::now();
  webkit_web_view_reload(view_);
}

}  // namespace lintrove
