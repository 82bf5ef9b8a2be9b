#include <gtk/gtk.h>

#include <array>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/desktop_shell.h"
#include "platform/linux/gtk_page_window.h"
#include "platform/linux/gtk_quit_signals.h"
#include "platform/linux/webkit_page_scheme.h"

namespace lintrove {

namespace {

// The requests a start can hand to the running process, by option and action name.
struct WindowAction {
  const char* name;
  const char* description;  // for --help
};
constexpr std::array<WindowAction, 4> kWindowActions = {{
    {"toggle", "Show the window, or hide it when shown"},
    {"show", "Show the window"},
    {"hide", "Hide the window (starting in the background if need be)"},
    {"quit", "End the running instance"},
}};

struct Shell {
  explicit Shell(const ShellOptions& shellOptions) : options(shellOptions) {}

  const ShellOptions& options;
  GtkApplication* application = nullptr;
  // From start-up to shutdown, in the process that runs the window.
  std::unique_ptr<PageWindow> page;
  std::jthread startup;
  // The action this process's own command line asked for, taken by the first
  // activation; set only while that activation is still to come.
  std::optional<std::string> ownRequest;
};

std::string displayName() {
  const char* name = g_getenv("DISPLAY");
  return name != nullptr && *name != '\0' ? name : "(DISPLAY is not set)";
}

void runWindowAction(Shell& shell, const std::string& name) {
  if (name == "quit") {
    g_application_quit(G_APPLICATION(shell.application));
    return;
  }
  if (!shell.page) return;  // quitting
  GtkWindowContext& context = shell.page->context();
  if (name == "hide") {
    context.hide();
  } else if (name == "toggle") {
    context.toggle();
  } else if (name == "show") {
    context.show();
    context.keepOnTop(shell.options.window.alwaysOnTop);
  }
}

void onAction(GSimpleAction* action, GVariant*, gpointer shell) {
  runWindowAction(*static_cast<Shell*>(shell), g_action_get_name(G_ACTION(action)));
}

// Only in the process that runs the window, once GTK is up.
void onStartup(GApplication* application, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  // Hidden is the window's usual state: the process stays until asked to quit.
  g_application_hold(application);
  for (const WindowAction& windowAction : kWindowActions) {
    g_autoptr(GSimpleAction) action = g_simple_action_new(windowAction.name, nullptr);
    g_signal_connect(action, "activate", G_CALLBACK(onAction), &shell);
    g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(action));
  }
  quitMainLoopOnSignals();
  shell.page =
      std::make_unique<PageWindow>(shell.application, shell.options, shell.options.bridge());
  if (!shell.options.window.startHidden) shell.page->context().show();
  if (shell.options.startup) {
    shell.startup = std::jthread(shell.options.startup, &shell.page->context());
  }
}

// Activation asks for the window, from a launcher, a desktop entry or the bus;
// the first one of a process that started the window itself brings the
// request of its own command line instead.
void onActivate(GApplication*, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  if (shell.ownRequest) {
    const std::string request = *std::exchange(shell.ownRequest, std::nullopt);
    if (!request.empty()) runWindowAction(shell, request);
    return;
  }
  runWindowAction(shell, "show");
}

// Ends what runs in an order in which nothing outlives what it uses: the
// start-up work, the application's own threads, then the window with the
// bridge's calls.
void onShutdown(GApplication*, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  if (shell.startup.joinable()) shell.startup.join();
  if (shell.options.quitting) shell.options.quitting();
  shell.page.reset();
  for (GList* window = gtk_application_get_windows(shell.application); window != nullptr;) {
    GList* next = window->next;
    gtk_widget_destroy(GTK_WIDGET(window->data));
    window = next;
  }
}

// How long a start waits for the running process to answer before saying it does not.
constexpr int kAnswerTimeoutMs = 2000;

// What a start finds of the process that may run the window already.
struct RunningProcess {
  enum class State {
    NoBus,    // no session bus to find it on
    None,     // none runs
    Answers,  // it runs and serves its requests
    Silent,   // it holds the name but answers nothing (stopped or hung)
  };
  State state;
  std::string detail;  // why there is no bus; the silent process's id
};

// The object path GApplication exports an application's actions at.
std::string objectPathOf(const std::string& applicationId) {
  std::string path = "/" + applicationId;
  for (char& c : path) {
    if (c == '.') c = '/';
    if (c == '-') c = '_';
  }
  return path;
}

std::string processIdOf(GDBusConnection* bus, const std::string& name) {
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "GetConnectionUnixProcessID", g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, kAnswerTimeoutMs, nullptr, nullptr);
  if (reply == nullptr) return "?";
  guint32 pid = 0;
  g_variant_get(reply, "(u)", &pid);
  return std::to_string(pid);
}

RunningProcess findRunningProcess(const std::string& applicationId) {
  using State = RunningProcess::State;
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) return {State::NoBus, error->message};
  g_autoptr(GVariant) owned = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", applicationId.c_str()), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
      kAnswerTimeoutMs, nullptr, nullptr);
  gboolean hasOwner = FALSE;
  if (owned != nullptr) g_variant_get(owned, "(b)", &hasOwner);
  if (!hasOwner) return {State::None, {}};
  // Asked through its main loop, which a stopped or hung process does not run;
  // GLib's own wait would be 25 s.
  g_autoptr(GVariant) actions = g_dbus_connection_call_sync(
      bus, applicationId.c_str(), objectPathOf(applicationId).c_str(), "org.gtk.Actions", "List",
      nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kAnswerTimeoutMs, nullptr,
      &error);
  if (actions == nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
    return {State::Silent, processIdOf(bus, applicationId)};
  }
  return {State::Answers, {}};
}

// Runs what the command line asks for that needs no window: the version, a
// command, or a request handed to the running process. Anything else goes on
// to start the window here (-1).
int onLocalOptions(GApplication* application, GVariantDict* values, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  if (g_variant_dict_contains(values, "version")) {
    std::cout << g_get_prgname() << ' ' << shell.options.applicationVersion << '\n';
    return 0;
  }
  for (const ShellCommand& command : shell.options.commands) {
    const char* value = nullptr;
    if (command.argument.empty()
            ? g_variant_dict_contains(values, command.name.c_str())
            : g_variant_dict_lookup(values, command.name.c_str(), "&s", &value)) {
      return command.run(value != nullptr ? value : "");
    }
  }
  std::string request;
  for (const WindowAction& action : kWindowActions) {
    if (!g_variant_dict_contains(values, action.name)) continue;
    if (!request.empty()) {
      std::cerr << "Give one of --toggle, --show, --hide and --quit\n";
      return 1;
    }
    request = action.name;
  }

  // Registering the process that runs the window starts it, which needs the display.
  if (!gtk_init_check(nullptr, nullptr)) {
    std::cerr << "Error: cannot open display " << displayName() << std::endl;
    return 1;
  }
  if (!shell.options.applicationId.empty()) {
    using State = RunningProcess::State;
    const RunningProcess running = findRunningProcess(shell.options.applicationId);
    // Without a bus a request reaches nobody; starting a window of its own
    // instead would hold the terminal. A hidden start (autostart) still runs.
    if (running.state == State::NoBus && (request == "toggle" || request == "show")) {
      std::cerr << "Error: cannot reach a running Lintrove: no session bus (" << running.detail
                << ")\n";
      return 1;
    }
    if (running.state == State::Silent) {
      std::cerr << "Error: Lintrove is running (process " << running.detail
                << ") but does not answer; it may be stopped or hung\n";
      return 1;
    }
    if (request == "quit" && running.state != State::Answers) return 0;
  }
  g_autoptr(GError) error = nullptr;
  if (!g_application_register(application, nullptr, &error)) {
    std::cerr << "Error: " << error->message << std::endl;
    return 1;
  }
  if (g_application_get_is_remote(application)) {
    // A start while the window runs elsewhere: plain, it toggles the window there.
    g_action_group_activate_action(G_ACTION_GROUP(application),
                                   request.empty() ? "toggle" : request.c_str(), nullptr);
    return 0;
  }
  // Started by the bus to serve activations: none of them is this process's own.
  if (!(g_application_get_flags(application) & G_APPLICATION_IS_SERVICE)) {
    shell.ownRequest = request;
  }
  return -1;
}

void addOptions(GApplication* application, const ShellOptions& options) {
  for (const auto& [name, description] : kWindowActions) {
    g_application_add_main_option(application, name, 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE,
                                  description, nullptr);
  }
  g_application_add_main_option(application, "version", 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE,
                                "Show the version and exit", nullptr);
  for (const ShellCommand& command : options.commands) {
    g_application_add_main_option(
        application, command.name.c_str(), 0, G_OPTION_FLAG_NONE,
        command.argument.empty() ? G_OPTION_ARG_NONE : G_OPTION_ARG_STRING,
        command.description.c_str(), command.argument.empty() ? nullptr : command.argument.c_str());
  }
  if (!options.helpText.empty()) {
    g_application_set_option_context_description(application, options.helpText.c_str());
  }
}

}  // namespace

int runDesktopShell(const ShellOptions& options) {
  if (!PageScheme::pageEmbedded()) {
    std::cerr << "Error: the executable embeds no page (no index.html)" << std::endl;
    return 1;
  }

  // The global chord and the focus handling speak X11; under Wayland that is XWayland.
  gdk_set_allowed_backends("x11");
  // The web process rasterises page layers through GL by default. Where GL is
  // Mesa's software renderer (virtual machines, remote and headless displays), a
  // cold shader cache costs seconds of compiling before the first frame, and a
  // freshly shown window stays empty meanwhile; the panel is small enough that
  // rasterising it on the CPU is cheap anywhere. The web process reads this once,
  // when it starts; a value the user has set wins.
  g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
  // WebKit's monitor of the whole system's memory wakes every few seconds in
  // this process for as long as it runs, hidden or not (40 ms of processor
  // time a minute here), to tell a browser's pages when memory runs short.
  // The one small page here watches its own size instead (webkit_page_view).
  g_setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", FALSE);
  if (g_get_prgname() == nullptr) g_set_prgname("lintrove");

  const bool unique = !options.applicationId.empty();
  Shell shell(options);
  shell.application =
      gtk_application_new(unique ? options.applicationId.c_str() : nullptr,
                          unique ? G_APPLICATION_DEFAULT_FLAGS : G_APPLICATION_NON_UNIQUE);
  auto* application = G_APPLICATION(shell.application);
  addOptions(application, options);
  g_signal_connect(application, "handle-local-options", G_CALLBACK(onLocalOptions), &shell);
  g_signal_connect(application, "startup", G_CALLBACK(onStartup), &shell);
  g_signal_connect(application, "activate", G_CALLBACK(onActivate), &shell);
  g_signal_connect(application, "shutdown", G_CALLBACK(onShutdown), &shell);

  char* noArguments[] = {const_cast<char*>("lintrove"), nullptr};
  const int status = g_application_run(application, options.argv != nullptr ? options.argc : 1,
                                       options.argv != nullptr ? options.argv : noArguments);
  g_object_unref(application);
  return status;
}

}  // namespace lintrove
