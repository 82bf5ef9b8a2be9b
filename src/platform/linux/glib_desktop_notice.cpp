#include <gio/gio.h>

#include "platform/desktop_notice.h"

namespace lintrove {
namespace {

struct Notice {
  std::string id;
  std::string title;
  std::string body;
};

}  // namespace

void sendDesktopNotice(const std::string& id, const std::string& title, const std::string& body) {
  // GApplication's notifications belong to the main loop's thread.
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) {
        const auto* notice = static_cast<const Notice*>(data);
        if (GApplication* application = g_application_get_default()) {
          GNotification* notification = g_notification_new(notice->title.c_str());
          g_notification_set_body(notification, notice->body.c_str());
          g_application_send_notification(application, notice->id.c_str(), notification);
          g_object_unref(notification);
        }
        return G_SOURCE_REMOVE;
      },
      new Notice{id, title, body}, [](gpointer data) { delete static_cast<Notice*>(data); });
}

}  // namespace lintrove
