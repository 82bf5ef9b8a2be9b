"""One running instance on the session bus: later starts and `gapplication` hand their request to it."""

from __future__ import annotations

import re
import subprocess

import pytest

from harness import BUILD, REPO

APP_ID = "io.github.lintrove.Lintrove"


def _running(launch):
    app = launch()
    app.wait_for_log("startup called")
    assert not app.is_viewable()
    return app


def _request(launch, *args: str) -> int:
    """Starts lintrove with args while another runs; it should hand the request over and end."""
    second = launch(args=args)
    status = second.wait(30)
    assert second.stderr == ""
    # It never starts the app: no second start-up in the shared debug log.
    assert not [line for line in second.log_messages() if line.startswith("exeDir=") or line == "startup called"]
    return status


def test_a_second_start_toggles_the_window_and_exits_0(launch):
    app = _running(launch)
    assert _request(launch) == 0
    app.wait_viewable()
    assert _request(launch) == 0
    app.wait_viewable(False)
    assert app.proc.poll() is None


@pytest.mark.parametrize("args, viewable", [
    (("--show",), [True, True]),
    (("--toggle",), [True, False]),
    (("--hide",), [False, False]),
])
def test_window_options_reach_the_running_instance(launch, args, viewable):
    app = _running(launch)
    for expected in viewable:
        assert _request(launch, *args) == 0
        app.wait_viewable(expected)


def test_gapplication_toggles_the_window_through_the_bus(launch, sandbox):
    app = _running(launch)
    for expected in (True, False):
        sandbox.run("gapplication", "action", APP_ID, "toggle")
        app.wait_viewable(expected)
    sandbox.run("gapplication", "launch", APP_ID)  # activation shows it
    app.wait_viewable()


def test_quit_ends_the_running_instance_with_status_0(launch):
    app = _running(launch)
    assert _request(launch, "--quit") == 0
    assert app.wait(15) == 0
    # With nothing running there is nothing to end, and nothing is started.
    assert _request(launch, "--quit") == 0


def test_first_start_with_show_shows_the_window(launch):
    app = launch(args=("--show",))
    app.wait_viewable(timeout=30)


def test_version_and_help_need_no_display_or_bus(sandbox):
    env = sandbox.env(DISPLAY=None, DBUS_SESSION_BUS_ADDRESS="disabled:")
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
