"""One running instance on the session bus: later starts and `gapplication` hand their request to it."""

from __future__ import annotations

import re
import signal
import subprocess
import time

import pytest

import log_lines as L
from harness import BUILD, REPO, AppProcess, Sandbox, _stop_group, wait_until

APP_ID = "io.github.lintrove.Lintrove"


def _running(launch):
    app = launch()
    app.wait_for_log(L.STARTUP_CALLED)
    assert not app.is_viewable()
    return app


def _request(start, *args: str) -> int:
    """Starts lintrove with args while another runs; it should hand the request over and end."""
    second = start(args=args)
    status = second.wait(30)
    assert second.stderr == ""
    # It never starts the app: no second start-up in the shared debug log.
    assert not [line for line in second.log_messages()
                if line.startswith(L.prefix(L.TOOL_LOCATED)) or line == L.STARTUP_CALLED]
    return status


@pytest.fixture
def running(shared_app, shared_sandbox):
    """The module's running instance, hidden; and a way to start more lintrove commands beside it."""
    started: list[AppProcess] = []

    def start(**kwargs) -> AppProcess:
        started.append(AppProcess(shared_sandbox, **kwargs))
        return started[-1]

    if shared_app.is_viewable():
        assert _request(start, "--hide") == 0
        shared_app.wait_viewable(False)
    yield shared_app, start
    for app in started:
        app.stop()


def test_a_second_start_toggles_the_window_and_exits_0(running):
    app, start = running
    shown = app.log_messages().count(L.WINDOW_SHOWN)
    assert _request(start) == 0
    app.wait_viewable()
    # The app hears of it as of a chord: folders the index cannot watch are checked now.
    app.wait_for_log(L.WINDOW_SHOWN, count=shown + 1)
    assert _request(start) == 0
    app.wait_viewable(False)
    assert app.proc.poll() is None


@pytest.mark.parametrize("args, viewable", [
    (("--show",), [True, True]),
    (("--toggle",), [True, False]),
    (("--hide",), [False, False]),
])
def test_window_options_reach_the_running_instance(running, args, viewable):
    app, start = running
    for expected in viewable:
        assert _request(start, *args) == 0
        app.wait_viewable(expected)


def test_gapplication_toggles_the_window_through_the_bus(running):
    app, _ = running
    for expected in (True, False):
        app.sandbox.run("gapplication", "action", APP_ID, "toggle")
        app.wait_viewable(expected)
    app.sandbox.run("gapplication", "launch", APP_ID)  # activation shows it
    app.wait_viewable()


def test_quit_ends_the_running_instance_with_status_0(launch):
    app = _running(launch)
    assert _request(launch, "--quit") == 0
    assert app.wait(15) == 0
    # With nothing running there is nothing to end, and nothing is started.
    assert _request(launch, "--quit") == 0


def test_a_request_to_a_stopped_instance_gives_up_at_once_and_says_why(launch):
    app = _running(launch)
    app.signal(signal.SIGSTOP)
    try:
        asked = time.monotonic()
        second = launch(args=("--toggle",))
        assert second.wait(30) == 1
        # GLib alone would wait 25 s and say "Timeout was reached".
        assert time.monotonic() - asked < 8
        assert second.stderr == (f"Error: Lintrove is running (process {app.pid}) but does not answer; "
                                 "it may be stopped or hung\n")
    finally:
        app.signal(signal.SIGCONT)
    assert L.STARTUP_CALLED not in second.log_messages()
    assert _request(launch, "--toggle") == 0
    app.wait_viewable()


def test_without_a_session_bus_a_request_says_it_reaches_nobody(launch, sandbox):
    second = launch(args=("--toggle",), env=sandbox.env(DBUS_SESSION_BUS_ADDRESS="disabled:"))
    assert second.wait(30) == 1
    assert second.stderr.startswith("Error: cannot reach a running Lintrove: no session bus (")
    assert L.STARTUP_CALLED not in second.log_messages()


def test_first_start_with_show_shows_the_window(launch):
    app = launch(args=("--show",))
    app.wait_viewable(timeout=30)


@pytest.mark.no_display
def test_version_and_help_need_no_display_or_bus(home_only):
    env = home_only.env()
    version = subprocess.run([BUILD / "lintrove", "--version"], env=env, capture_output=True, text=True,
                             timeout=30)
    project_version = re.search(r"project\(lintrove VERSION (\S+)", (REPO / "CMakeLists.txt").read_text())[1]
    assert (version.returncode, version.stdout) == (0, f"lintrove {project_version}\n")
    usage = subprocess.run([BUILD / "lintrove", "--help"], env=env, capture_output=True, text=True, timeout=30)
    assert usage.returncode == 0
    for option in ("--toggle", "--show", "--hide", "--quit", "--version"):
        assert option in usage.stdout
    wrong = subprocess.run([BUILD / "lintrove", "--show", "--hide"], env=env, capture_output=True, text=True,
                           timeout=30)
    assert wrong.returncode == 1 and "--toggle" in wrong.stderr


def _shown_windows(sandbox: Sandbox) -> list[str]:
    found = sandbox.run("xdotool", "search", "--onlyvisible", "--name", "^Lintrove$", check=False).stdout.split()
    return [window for window in found
            if "Class: InputOutput" in sandbox.run("xwininfo", "-id", window, check=False).stdout]


def _runs(sandbox: Sandbox) -> bool:
    answer = sandbox.run("gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                         "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", APP_ID).stdout
    return "true" in answer


def test_activation_on_the_bus_starts_it_and_shows_the_window(tmp_path, xserver):
    """What a menu does with the D-Bus-activatable desktop entry: the bus starts the service, which shows."""
    sandbox = Sandbox(tmp_path, xserver.display)
    services = sandbox.home / ".local/share/dbus-1/services"  # a session bus looks here, in $XDG_DATA_HOME
    services.mkdir(parents=True)
    (services / f"{APP_ID}.service").write_text(
        f"[D-BUS Service]\nName={APP_ID}\nExec={BUILD / 'lintrove'} --gapplication-service\n")
    # The bus hands its own environment to what it starts: the sandbox's.
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                           env=sandbox.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                           start_new_session=True)
    try:
        sandbox.bus_address = bus.stdout.readline().strip()
        sandbox.run("gapplication", "launch", APP_ID)
        wait_until(lambda: _shown_windows(sandbox), timeout=60, what="the window shown")
        assert subprocess.run([BUILD / "lintrove", "--quit"], env=sandbox.env(), timeout=30).returncode == 0
        wait_until(lambda: not _runs(sandbox), timeout=30, what="the instance ended")
    finally:
        _stop_group(bus)
