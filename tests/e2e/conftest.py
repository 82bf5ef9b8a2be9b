"""Shared fixtures: one Xvfb per test session, a private D-Bus bus and a throwaway home per test, and a
running app that the tests of one module share.

How to write a test here
- Wait for a signal, never for a fixed time: a log line (`app.wait_for_log(L.search_done(3))`,
  `app.wait_armed()`; every line's text is in src/core/log_lines.h, which `log_lines` (imported as
  L) reads, so never write a line's text in a test), a window state (`app.wait_viewable()`), or
  what the page draws (`app.shape_height()`: without a compositor the window is cut to the panel).
  To show that something did not happen, wait for the line or state that proves the app has
  decided, then look.
- A test that only uses the panel (types, moves, reveals, copies) shares one app with the other
  tests of its module: take `panel` (shown, focused, field empty) instead of starting an app, and
  put the module's files in place with a module-scoped `shared_files` fixture. The shared app runs
  on a display and a bus of its own (`shared_sandbox`); start stand-ins there
  (`shared_file_manager`, `shared_opener`). Leave it as a user could: change no setting, end nothing
  it needs.
- A test that needs its own start (an environment, a setting or a program of its own, quitting)
  takes `launch` and `sandbox`.
- A test that needs no display (command-line tools, the index probe, installing) is marked
  `pytest.mark.no_display`: it then runs beside the display tests (scripts/test.sh runs pytest with
  -n 2; every display test goes to one worker, in file order).
"""

from __future__ import annotations

import itertools
import subprocess
from pathlib import Path

import pytest

from harness import BUILD, AppProcess, Sandbox, SessionBus, Xvfb, _stop_group, wait_until


def pytest_configure(config):
    config.addinivalue_line("markers", "no_display: the test starts no X server, app or web view")


@pytest.hookimpl(tryfirst=True)  # before pytest-xdist reads the groups
def pytest_collection_modifyitems(items):
    # One worker runs the display tests one after another: two apps at once on two busy cores only
    # slow each other down, and a module's shared app stays with its tests.
    for item in items:
        if not item.get_closest_marker("no_display"):
            item.add_marker(pytest.mark.xdist_group("display"))


@pytest.fixture(scope="session")
def xserver():
    server = Xvfb()
    yield server
    server.stop()


@pytest.fixture
def session_bus():
    bus = SessionBus()
    yield bus
    bus.stop()


@pytest.fixture
def sandbox(tmp_path, xserver, session_bus):
    return Sandbox(tmp_path, xserver.display, session_bus.address)


@pytest.fixture
def home_only(tmp_path) -> Sandbox:
    """A throwaway home with no display and no session bus, for what needs neither."""
    return Sandbox(tmp_path, display=None)


@pytest.fixture
def launch(sandbox):
    """Starts executables of ours in the sandbox; every one is stopped when the test ends."""
    started: list[AppProcess] = []

    def start(executable=None, **kwargs) -> AppProcess:
        app = AppProcess(sandbox, executable or BUILD / "lintrove", **kwargs)
        started.append(app)
        return app

    yield start
    for app in started:
        app.stop()


def _start_file_manager(sandbox: Sandbox, record: Path, *options: str):
    """The stand-in file manager on the sandbox's session bus; yields the file of its records."""
    proc = subprocess.Popen(["/usr/bin/python3", str(Path(__file__).parent / "fake_file_manager.py"), str(record),
                             *options],
                            env=sandbox.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                            start_new_session=True)
    try:
        assert proc.stdout.readline().strip() == "READY"
        yield record
    finally:
        _stop_group(proc)


@pytest.fixture
def file_manager(sandbox: Sandbox):
    yield from _start_file_manager(sandbox, sandbox.root / "file-manager.jsonl")


@pytest.fixture
def hung_file_manager(sandbox: Sandbox):
    """A file manager that takes every request and never answers one."""
    yield from _start_file_manager(sandbox, sandbox.root / "file-manager.jsonl", "--never-answer")


# One app that the tests of a module share ---------------------------------------------------------

@pytest.fixture(scope="module")
def shared_sandbox(tmp_path_factory):
    """A display, a session bus and a home of the module's own: the chord reaches no other app."""
    server = Xvfb()
    bus = SessionBus()
    try:
        yield Sandbox(tmp_path_factory.mktemp("shared"), server.display, bus.address)
    finally:
        bus.stop()
        server.stop()


@pytest.fixture(scope="module")
def shared_files(shared_sandbox):
    """What a module puts into the shared home before its app starts (a module overrides this)."""


@pytest.fixture(scope="module")
def shared_app(shared_sandbox, shared_files):
    """The module's app, started hidden, its chord armed."""
    # GTK's file chooser keeps its view settings in memory, off the private bus.
    app = AppProcess(shared_sandbox, env=shared_sandbox.env(GSETTINGS_BACKEND="memory"))
    try:
        app.wait_armed()
        yield app
    finally:
        app.stop()


@pytest.fixture
def panel(shared_app) -> AppProcess:
    """The module's shared app with its panel shown, focused and empty."""
    if shared_app.bar_height is None:
        assert not shared_app.typed, "the bar's height is taken before anything is typed into the shared app"
        shared_app.summon()
        # The page's first shape: the bar alone, as nothing has been typed yet.
        shared_app.bar_height = wait_until(shared_app.shape_height, timeout=30, what="the page's first shape")
    shared_app.show_empty()
    return shared_app


_records = itertools.count()


@pytest.fixture
def shared_file_manager(shared_sandbox):
    yield from _start_file_manager(shared_sandbox, shared_sandbox.root / f"file-manager-{next(_records)}.jsonl")


@pytest.fixture
def shared_hung_file_manager(shared_sandbox):
    """A file manager that takes every request and never answers one."""
    yield from _start_file_manager(shared_sandbox, shared_sandbox.root / f"file-manager-{next(_records)}.jsonl",
                                   "--never-answer")
