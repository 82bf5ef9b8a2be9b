"""Wayland sessions: the window through XWayland, the chord from the desktop portal's global shortcuts, and
word of what to bind where the session has none."""

from __future__ import annotations

import json
import os
import re
import subprocess
from pathlib import Path

import pytest

import log_lines as L
from harness import AppProcess, Sandbox, Weston, _stop_group, wait_until

APP_ID = "io.github.lintrove.Lintrove"
ADVICE = re.compile(r"^No global shortcut on this Wayland session \(.+\): bind a key to `lintrove --toggle` .*$",
                    re.M)


def _start_portal(sandbox: Sandbox, *options: str):
    record = sandbox.root / "portal.jsonl"
    proc = subprocess.Popen(["/usr/bin/python3", str(Path(__file__).parent / "fake_portal.py"), str(record),
                             *options],
                            env=sandbox.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                            start_new_session=True)
    assert proc.stdout.readline().strip() == "READY"
    return proc, record


def _calls(record: Path) -> list[dict]:
    return [json.loads(line) for line in record.read_text().splitlines()] if record.exists() else []


def _press(sandbox: Sandbox, shortcut: str):
    sandbox.run("gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop", "--object-path",
                "/org/freedesktop/portal/desktop", "--method", "org.lintrove.TestPortal.Press", shortcut)


def _wayland_env(sandbox: Sandbox) -> dict:
    # The session says Wayland; the test's display stands in for XWayland.
    return sandbox.env(XDG_SESSION_TYPE="wayland", GDK_BACKEND=None)


def test_portal_binds_the_toggle_shortcut_and_its_press_shows_the_window(launch, sandbox):
    portal, record = _start_portal(sandbox)
    try:
        app = launch(env=_wayland_env(sandbox))
        app.wait_for_log(L.line(L.SHORTCUT_BOUND, "toggle"), timeout=30)
        calls = _calls(record)
        assert [call["method"] for call in calls] == ["Register", "CreateSession", "BindShortcuts"]
        assert calls[0]["args"] == [APP_ID, {}]
        create_options = calls[1]["args"][0]
        assert create_options["handle_token"] and create_options["session_handle_token"]
        session, shortcuts, _parent, bind_options = calls[2]["args"]
        assert session.endswith("/" + create_options["session_handle_token"])
        assert [name for name, _ in shortcuts] == ["toggle"]
        assert shortcuts[0][1]["preferred_trigger"] == "LOGO+SHIFT+f"
        assert bind_options["handle_token"] not in (create_options["handle_token"], "")
        assert not app.is_viewable()

        _press(sandbox, "some-other-shortcut")
        _press(sandbox, "toggle")
        app.wait_viewable(timeout=20)
        assert app.log_messages().count(L.SHORTCUT_TRIGGERED) == 1
        assert L.HOTKEY_REGISTERING not in app.log_messages()
        assert app.stderr == ""
    finally:
        _stop_group(portal)


@pytest.mark.parametrize("portal_options", [None, ("--refuse",)], ids=["no-portal", "refused"])
def test_without_a_portal_shortcut_it_says_what_to_bind_and_keeps_running(launch, sandbox, portal_options):
    portal = _start_portal(sandbox, *portal_options)[0] if portal_options is not None else None
    try:
        app = launch(env=_wayland_env(sandbox))
        wait_until(lambda: app._alive_or_fail() and ADVICE.search(app.stderr), timeout=30, what="the advice")
        assert len(ADVICE.findall(app.stderr)) == 1
        assert ADVICE.search(app.stderr)[0] in app.log_messages()
        # The command it names works.
        toggle = launch(args=("--toggle",), env=_wayland_env(sandbox))
        assert toggle.wait(30) == 0
        app.wait_viewable(timeout=20)
    finally:
        if portal is not None:
            _stop_group(portal)


def test_without_a_shortcut_a_desktop_notice_says_once_what_to_bind(launch, sandbox):
    """Started from the menu or at login, nobody sees standard error: a notice says it, once for the user."""
    record = sandbox.root / "notices.jsonl"
    notices = subprocess.Popen(["/usr/bin/python3", str(Path(__file__).parent / "fake_notifications.py"),
                                str(record)], env=sandbox.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               text=True, start_new_session=True)
    try:
        assert notices.stdout.readline().strip() == "READY"
        app = launch(env=_wayland_env(sandbox))
        app.wait_for_log(L.line(L.SHORTCUT_ADVICE, "sent"), timeout=30)
        sent = wait_until(lambda: _calls(record), what="the notice")
        assert len(sent) == 1
        assert "lintrove --toggle" in sent[0]["body"] and "lintrove --bind-gnome-shortcut" in sent[0]["body"]
        # The technical cause is the debug log's, not the notice's.
        assert ADVICE.search(app.stderr)[0] in app.log_messages()
        assert "portal" not in sent[0]["body"] and "(" not in sent[0]["summary"]
        app.stop()

        again = launch(env=_wayland_env(sandbox))
        again.wait_for_log(L.line(L.SHORTCUT_ADVICE, "given before"), timeout=30)
        assert ADVICE.search(again.stderr)
        assert len(_calls(record)) == 1
    finally:
        _stop_group(notices)


@pytest.fixture
def weston_session(tmp_path, session_bus):
    """A headless weston that runs an Xwayland of its own, and a sandbox on that session."""
    # Xwayland's socket goes where every X server's does; a machine with no X server yet lacks the folder.
    sockets = Path("/tmp/.X11-unix")
    if not sockets.exists():
        sockets.mkdir()
        sockets.chmod(0o1777)
    weston = Weston("--backend=headless-backend.so", "--xwayland", "--width=1600", "--height=1000")
    try:
        found = wait_until(lambda: re.search(r"xserver listening on display (:\d+)", weston.log.read_text()),
                           timeout=20, what="weston's Xwayland display")
        socket = str(weston.runtime / weston.socket)
        sandbox = Sandbox(tmp_path, found[1], session_bus.address,
                          extra_env={"WAYLAND_DISPLAY": socket, "XDG_SESSION_TYPE": "wayland", "GDK_BACKEND": None})
        yield sandbox
    finally:
        weston.stop()


def test_on_a_real_wayland_session_it_starts_hidden_and_toggles_by_command(weston_session):
    sandbox = weston_session
    app = AppProcess(sandbox)
    started: list[AppProcess] = [app]
    try:
        wait_until(lambda: app._alive_or_fail() and ADVICE.search(app.stderr), timeout=60, what="the advice")
        assert not app.is_viewable()  # an X window: it runs through Xwayland
        for viewable in (True, False):
            toggle = AppProcess(sandbox, args=("--toggle",))
            started.append(toggle)
            assert toggle.wait(30) == 0
            app.wait_viewable(viewable, timeout=20)
    finally:
        for process in started:
            process.stop()
