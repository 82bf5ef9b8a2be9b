// The desktop portal's global shortcuts (org.freedesktop.portal.GlobalShortcuts):
// a session, one shortcut bound in it, and its Activated signals. The portal
// answers each request through a Request object whose Response signal is
// subscribed before the request is made, so no answer can slip past.
#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <stop_token>

#include "core/log_lines.h"
#include "platform/session_shortcut.h"

namespace lintrove {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";

// Tokens name our requests and session in the portal's object paths: letters,
// digits and underscores, unique for this process.
std::string newToken() {
  static std::atomic<unsigned> counter{0};
  return "lintrove_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}

// Where the portal puts the Request object of a call made with `token`.
std::string requestPath(GDBusConnection* bus, const std::string& token) {
  std::string sender = g_dbus_connection_get_unique_name(bus) + 1;  // without the ':'
  std::replace(sender.begin(), sender.end(), '.', '_');
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

constexpr const char* kStopped = "stopped";

// The calls of this thread, the loop that serves their answers and signals,
// and the stop that ends both.
struct Line {
  GDBusConnection* bus;
  GMainContext* context;
  GCancellable* cancellable;  // cancelled by the stop
  std::stop_token stop;

  // Serves the loop until `done` holds; false when stopped first.
  bool serveUntil(const bool& done) const {
    while (!done && !stop.stop_requested()) g_main_context_iteration(context, TRUE);
    return done;
  }
};

struct Answer {
  Answer() = default;
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;
  ~Answer() { g_clear_pointer(&results, g_variant_unref); }

  bool arrived = false;
  guint32 code = 2;
  GVariant* results = nullptr;
};

void onResponse(GDBusConnection*, const char*, const char*, const char*, const char*,
                GVariant* parameters, gpointer data) {
  auto& answer = *static_cast<Answer*>(data);
  g_clear_pointer(&answer.results, g_variant_unref);
  g_variant_get(parameters, "(u@a{sv})", &answer.code, &answer.results);
  answer.arrived = true;
}

// Makes a request that the portal answers through a Request object and waits
// for the answer; its results (the caller's to free), or null and why there are none.
GVariant* request(const Line& line, const char* method, GVariant* parameters,
                  const std::string& token, std::string& failure) {
  Answer answer;
  const guint subscription =
      g_dbus_connection_signal_subscribe(line.bus, kPortalName, "org.freedesktop.portal.Request",
                                         "Response", requestPath(line.bus, token).c_str(), nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, onResponse, &answer, nullptr);
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      line.bus, kPortalName, kPortalPath, kShortcutsInterface, method, parameters,
      G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, line.cancellable, &error);
  const bool answered = reply != nullptr && line.serveUntil(answer.arrived);
  g_dbus_connection_signal_unsubscribe(line.bus, subscription);
  if (line.stop.stop_requested()) {
    failure = kStopped;
  } else if (reply == nullptr) {
    g_dbus_error_strip_remote_error(error);
    failure = std::string(method) + " failed: " + error->message;
  } else if (answered && answer.code != 0) {
    failure = std::string(method) + (answer.code == 1 ? " was refused" : " was cancelled");
  }
  return failure.empty() ? g_steal_pointer(&answer.results) : nullptr;
}

// The session handle in CreateSession's results: a string or an object path.
std::string sessionHandle(GVariant* results) {
  g_autoptr(GVariant) handle = g_variant_lookup_value(results, "session_handle", nullptr);
  if (handle == nullptr || !(g_variant_is_of_type(handle, G_VARIANT_TYPE_STRING) ||
                             g_variant_is_of_type(handle, G_VARIANT_TYPE_OBJECT_PATH))) {
    return {};
  }
  return g_variant_get_string(handle, nullptr);
}

struct Activation {
  std::string session;
  std::string id;
  const std::function<void()>* activated;
};

void onActivated(GDBusConnection*, const char*, const char*, const char*, const char*,
                 GVariant* parameters, gpointer data) {
  const auto& activation = *static_cast<Activation*>(data);
  const char* session = nullptr;
  const char* id = nullptr;
  g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
  if (activation.session == session && activation.id == id) (*activation.activated)();
}

void onSessionClosed(GDBusConnection*, const char*, const char*, const char*, const char*,
                     GVariant*, gpointer closed) {
  *static_cast<bool*>(closed) = true;
}

// Binds the shortcut, then serves its activations until the session closes
// or the line is stopped; why it ended.
std::string bindAndServe(const Line& line, const SessionShortcut& shortcut,
                         const std::function<void()>& activated,
                         const std::function<void(std::string_view)>& log,
                         const std::function<void()>& bound) {
  GDBusConnection* bus = line.bus;
  // Portals outside a sandbox know an app by its id only once it has said it;
  // a portal without the registry knows it by its desktop entry, if at all.
  g_autoptr(GVariant) registered = g_dbus_connection_call_sync(
      bus, kPortalName, kPortalPath, "org.freedesktop.host.portal.Registry", "Register",
      g_variant_new("(sa{sv})", shortcut.applicationId.c_str(), nullptr), nullptr,
      G_DBUS_CALL_FLAGS_NONE, -1, line.cancellable, nullptr);
  if (line.stop.stop_requested()) return kStopped;
  log(registered != nullptr ? "portal registry: registered" : "portal registry: none");

  std::string failure;
  const std::string createToken = newToken();
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token",
                        g_variant_new_string(createToken.c_str()));
  g_variant_builder_add(&options, "{sv}", "session_handle_token",
                        g_variant_new_string(newToken().c_str()));
  g_autoptr(GVariant) created =
      request(line, "CreateSession", g_variant_new("(a{sv})", &options), createToken, failure);
  const std::string session = created != nullptr ? sessionHandle(created) : std::string();
  if (created != nullptr && session.empty()) failure = "CreateSession gave no session handle";
  if (session.empty()) return failure;
  log("global shortcuts: session " + session);

  Activation activation{session, shortcut.id, &activated};
  const guint activations = g_dbus_connection_signal_subscribe(
      bus, kPortalName, kShortcutsInterface, "Activated", kPortalPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, onActivated, &activation, nullptr);
  bool closed = false;
  const guint closing = g_dbus_connection_signal_subscribe(
      bus, kPortalName, "org.freedesktop.portal.Session", "Closed", session.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, onSessionClosed, &closed, nullptr);

  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&properties, "{sv}", "description",
                        g_variant_new_string(shortcut.description.c_str()));
  g_variant_builder_add(&properties, "{sv}", "preferred_trigger",
                        g_variant_new_string(shortcut.preferredTrigger.c_str()));
  GVariantBuilder shortcuts;
  g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
  g_variant_builder_add(&shortcuts, "(sa{sv})", shortcut.id.c_str(), &properties);
  const std::string bindToken = newToken();
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(bindToken.c_str()));
  g_autoptr(GVariant) binding =
      request(line, "BindShortcuts",
              g_variant_new("(oa(sa{sv})sa{sv})", session.c_str(), &shortcuts, "", &options),
              bindToken, failure);
  if (binding != nullptr) {
    log(logLine(kShortcutBound, {shortcut.id}));
    if (bound) bound();
    failure = line.serveUntil(closed) ? "the desktop closed the global shortcut session" : kStopped;
  }
  g_dbus_connection_signal_unsubscribe(bus, activations);
  g_dbus_connection_signal_unsubscribe(bus, closing);
  return failure;
}

}  // namespace

std::string runSessionShortcut(const SessionShortcut& shortcut,
                               const std::function<void()>& activated,
                               const std::function<void(std::string_view)>& log,
                               const std::function<void()>& bound, std::stop_token stop) {
  // The answers and signals for this thread's calls come to a loop of its own,
  // which the stop wakes.
  g_autoptr(GMainContext) context = g_main_context_new();
  g_autoptr(GCancellable) cancellable = g_cancellable_new();
  const std::stop_callback onStop(stop, [&context, &cancellable] {
    g_cancellable_cancel(cancellable);
    g_main_context_wakeup(context);
  });
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, &error);
  if (bus == nullptr) {
    if (stop.stop_requested()) return kStopped;
    return std::string("no session bus: ") + error->message;
  }
  g_main_context_push_thread_default(context);
  std::string reason =
      bindAndServe({bus, context, cancellable, stop}, shortcut, activated, log, bound);
  g_main_context_pop_thread_default(context);
  return reason;
}

}  // namespace lintrove
