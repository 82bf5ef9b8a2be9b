// The desktop portal's global shortcuts (org.freedesktop.portal.GlobalShortcuts):
// a session, one shortcut bound in it, and its Activated signals. The portal
// answers each request through a Request object whose Response signal is
// subscribed before the request is made, so no answer can slip past.
#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>

#include "core/log_lines.h"
#include "platform/session_shortcut.h"

namespace lintrove {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";

template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* value) const { Free(value); }
};
using Variant = std::unique_ptr<GVariant, Deleter<GVariant, g_variant_unref>>;
using Error = std::unique_ptr<GError, Deleter<GError, g_error_free>>;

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

struct Answer {
  bool arrived = false;
  guint32 code = 2;
  Variant results;
};

void onResponse(GDBusConnection*, const char*, const char*, const char*, const char*,
                GVariant* parameters, gpointer data) {
  auto& answer = *static_cast<Answer*>(data);
  GVariant* results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &answer.code, &results);
  answer.results.reset(results);
  answer.arrived = true;
}

class Portal {
 public:
  Portal(GDBusConnection* bus, GMainContext* context) : bus_(bus), context_(context) {}

  // Makes a request that the portal answers through a Request object and waits
  // for the answer; its results, or why there are none.
  std::optional<Variant> request(const char* method, GVariant* parameters, const std::string& token,
                                 std::string& failure) {
    Answer answer;
    const guint subscription =
        g_dbus_connection_signal_subscribe(bus_, kPortalName, "org.freedesktop.portal.Request",
                                           "Response", requestPath(bus_, token).c_str(), nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE, onResponse, &answer, nullptr);
    GError* error = nullptr;
    Variant reply(g_dbus_connection_call_sync(bus_, kPortalName, kPortalPath, kShortcutsInterface,
                                              method, parameters, G_VARIANT_TYPE("(o)"),
                                              G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error));
    if (!reply) {
      Error owned(error);
      g_dbus_error_strip_remote_error(error);
      failure = std::string(method) + " failed: " + error->message;
      g_dbus_connection_signal_unsubscribe(bus_, subscription);
      return std::nullopt;
    }
    while (!answer.arrived) g_main_context_iteration(context_, TRUE);
    g_dbus_connection_signal_unsubscribe(bus_, subscription);
    if (answer.code != 0) {
      failure = std::string(method) + (answer.code == 1 ? " was refused" : " was cancelled");
      return std::nullopt;
    }
    return std::move(answer.results);
  }

 private:
  GDBusConnection* bus_;
  GMainContext* context_;
};

// The session handle in CreateSession's results: a string or an object path.
std::string sessionHandle(GVariant* results) {
  Variant handle(g_variant_lookup_value(results, "session_handle", nullptr));
  if (!handle || !(g_variant_is_of_type(handle.get(), G_VARIANT_TYPE_STRING) ||
                   g_variant_is_of_type(handle.get(), G_VARIANT_TYPE_OBJECT_PATH))) {
    return {};
  }
  return g_variant_get_string(handle.get(), nullptr);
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

// Binds the shortcut, then serves its activations on `context` until the
// session closes; why it stopped.
std::string bindAndServe(GDBusConnection* bus, GMainContext* context,
                         const SessionShortcut& shortcut, const std::function<void()>& activated,
                         const std::function<void(std::string_view)>& log,
                         const std::function<void()>& bound) {
  Portal portal(bus, context);

  // Portals outside a sandbox know an app by its id only once it has said it;
  // a portal without the registry knows it by its desktop entry, if at all.
  Variant registered(g_dbus_connection_call_sync(
      bus, kPortalName, kPortalPath, "org.freedesktop.host.portal.Registry", "Register",
      g_variant_new("(sa{sv})", shortcut.applicationId.c_str(), nullptr), nullptr,
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
  log(registered ? "portal registry: registered" : "portal registry: none");

  std::string failure;
  const std::string createToken = newToken();
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token",
                        g_variant_new_string(createToken.c_str()));
  g_variant_builder_add(&options, "{sv}", "session_handle_token",
                        g_variant_new_string(newToken().c_str()));
  const std::optional<Variant> created =
      portal.request("CreateSession", g_variant_new("(a{sv})", &options), createToken, failure);
  const std::string session = created ? sessionHandle(created->get()) : std::string();
  if (created && session.empty()) failure = "CreateSession gave no session handle";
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
  if (portal.request("BindShortcuts",
                     g_variant_new("(oa(sa{sv})sa{sv})", session.c_str(), &shortcuts, "", &options),
                     bindToken, failure)) {
    log(logLine(kShortcutBound, {shortcut.id}));
    if (bound) bound();
    while (!closed) g_main_context_iteration(context, TRUE);
    failure = "the desktop closed the global shortcut session";
  }
  g_dbus_connection_signal_unsubscribe(bus, activations);
  g_dbus_connection_signal_unsubscribe(bus, closing);
  return failure;
}

}  // namespace

std::string runSessionShortcut(const SessionShortcut& shortcut,
                               const std::function<void()>& activated,
                               const std::function<void(std::string_view)>& log,
                               const std::function<void()>& bound) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    Error owned(error);
    return std::string("no session bus: ") + error->message;
  }
  // The answers and signals for this thread's calls come to a loop of its own.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  std::string reason = bindAndServe(bus, context, shortcut, activated, log, bound);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  g_object_unref(bus);
  return reason;
}

}  // namespace lintrove
