"""The global key chord: left Super + left Shift + the F-position key shows the window from anywhere."""

from __future__ import annotations

import contextlib
import re
import time

import pytest

import log_lines as L
from harness import AppProcess, Sandbox, Xvfb, wait_until

HOOK_STARTED = L.HOTKEY_ARMED
TRIGGERED = L.HOTKEY_TRIGGERED
START_UP_LINES = {
    L.STARTUP_CALLED, L.line(L.ACCESSIBILITY_CHECKED, "true"), L.line(L.ACCESSIBILITY_CHECKED, "false"),
    L.ACCESSIBILITY_TRUSTED, L.ACCESSIBILITY_PROMPTING, L.HOTKEY_REGISTERING, L.HOTKEY_STARTING,
    HOOK_STARTED,
}

# evdev keycodes
SUPER_L, SUPER_R, SHIFT_L, SHIFT_R, F_POSITION, ALT_L = 133, 134, 50, 62, 41, 64
CHORD = (SUPER_L, SHIFT_L, F_POSITION)


def press_together(app: AppProcess, *keycodes: int):
    """Presses the keys in the given order, then lets go of them in reverse order."""
    actions = [arg for code in keycodes for arg in ("keydown", str(code))]
    actions += [arg for code in reversed(keycodes) for arg in ("keyup", str(code))]
    app.keys(*actions)


def triggered(app: AppProcess) -> int:
    return app.log_messages().count(TRIGGERED)


def summon_with(app: AppProcess, chord=tuple(reversed(CHORD))) -> AppProcess:
    """Presses the chord on the hidden window until it fires once: the hook starts observing shortly
    after it has been started, and keys pressed before that are not seen."""
    app.wait_for_log(HOOK_STARTED)
    assert not app.is_viewable()
    seen = triggered(app)
    deadline = time.monotonic() + 30
    while True:
        press_together(app, *chord)
        try:
            app.wait_for_log(TRIGGERED, timeout=3, count=seen + 1)
            break
        except TimeoutError:
            assert time.monotonic() < deadline, "the chord never fired"
    app.wait_viewable()
    return app


def fires_only_on_last(app: AppProcess, *chords: tuple[int, ...]) -> bool:
    """Presses the chords in turn; events are handled in order, so once the last one has fired,
    every one before it has been handled too."""
    before = triggered(app)
    for chord in chords:
        press_together(app, *chord)
    app.wait_for_log(TRIGGERED, count=before + 1)
    return triggered(app) == before + 1


def start_up_lines(trusted: bool) -> list[str]:
    """The start-up's lines, in order, on a display whose RECORD extension is there or not."""
    checked = [L.line(L.ACCESSIBILITY_CHECKED, "true"), L.ACCESSIBILITY_TRUSTED] if trusted else [
        L.line(L.ACCESSIBILITY_CHECKED, "false"), L.ACCESSIBILITY_PROMPTING]
    return [L.STARTUP_CALLED, *checked, L.HOTKEY_REGISTERING, L.HOTKEY_STARTING, HOOK_STARTED]


@pytest.fixture
def hidden_app(shared_app) -> AppProcess:
    """The module's app, its window hidden (through the bus, wherever the keyboard is)."""
    if shared_app.is_viewable():
        shared_app.sandbox.run("gapplication", "action", "io.github.lintrove.Lintrove", "hide")
        shared_app.wait_viewable(False)
    return shared_app


def test_start_up_checks_then_starts_the_hook_with_the_window_hidden(shared_app):
    app = shared_app
    app.wait_for_log(HOOK_STARTED)
    assert [m for m in app.log_messages() if m in START_UP_LINES] == start_up_lines(trusted=True)
    if triggered(app) == 0:  # nothing has shown it yet
        assert not app.is_viewable()


def test_chord_in_any_order_shows_and_focuses_the_window_right_hand_keys_never_count(hidden_app):
    app = summon_with(hidden_app)  # pressed as F, Shift, Super
    window = int(app.window_id())
    wait_until(lambda: int(app.sandbox.run("xdotool", "getwindowfocus").stdout.strip() or 0) == window,
               timeout=5, what="keyboard focus on the window")

    assert fires_only_on_last(app, (SUPER_R, SHIFT_L, F_POSITION), (SUPER_L, SHIFT_R, F_POSITION),
                              (SUPER_R, SHIFT_R, F_POSITION), (SHIFT_L, F_POSITION),
                              (SHIFT_L, SUPER_L, ALT_L, F_POSITION))  # an extra key held does not hurt
    # Over the panel in front with the focus, the chord hides it, as the toggle does.
    wait_until(lambda: not app.is_viewable(), timeout=5, what="the window hidden")


def searched(app: AppProcess) -> list[str]:
    """The queries of the searches in the default folders so far, in order (quoted)."""
    found = (L.values_of(L.SEARCH_CALLED_IN, m) for m in app.log_messages())
    return [values[0] for values in found if values and values[1] == L.quoted("")]


def test_chord_over_the_focused_panel_types_nothing_and_hides_it(hidden_app):
    app = hidden_app
    app.summon()
    app.keys("key", "ctrl+a", "key", "BackSpace")  # what the module's tests before typed
    app.type_text("report")
    app.wait_for_log(L.search_called("report", ""))
    press_together(app, *CHORD)
    app.wait_viewable(False)
    app.summon()
    # The next letter searches what the field holds: "report" as it was, with no "F" from the
    # chord. A key typed right after a show can still be lost, so "s" goes in until a search comes.
    before = len(searched(app))
    deadline = time.monotonic() + 20
    while len(searched(app)) == before:
        assert time.monotonic() < deadline, "no search after typing"
        app.type_text("s")
        with contextlib.suppress(TimeoutError):
            wait_until(lambda: len(searched(app)) > before, timeout=2, what="a search")
    assert all(re.fullmatch('"reports+"', query) for query in searched(app)[before:]), searched(app)
    app.keys("key", "Escape")  # the field emptied for the module's next test
    app.wait_viewable(False)


def test_chord_keys_still_reach_the_application_in_front(hidden_app):
    app = summon_with(hidden_app)
    other = AppProcess(app.sandbox, "xev", args=("-event", "keyboard", "-name", "lintrove-key-probe"))
    try:
        window = wait_until(lambda: app.sandbox.run("xdotool", "search", "--name", "^lintrove-key-probe$",
                                                    check=False).stdout.split(), what="the other window")[0]
        app.sandbox.run("xdotool", "windowfocus", "--sync", window)
        assert fires_only_on_last(app, CHORD)
        wait_until(lambda: other.stdout.count("KeyPress") == 3, timeout=5,
                   what="the other application's key presses")
        assert all(f"keycode {code} " in other.stdout for code in CHORD)
        # Shown but behind the other window's focus, the panel comes to the front rather than going.
        wait_until(app.has_focus, timeout=5, what="keyboard focus back on the window")
        assert app.is_viewable()
    finally:
        other.stop()


def test_held_chord_acts_once_however_long_it_repeats(hidden_app):
    app = hidden_app
    sandbox = app.sandbox
    before = triggered(app)
    sandbox.run("xset", "r", "on", "r", "rate", "200", "25")
    try:
        # About 15 repeats: 0.6 s at 25 a second once the 0.2 s delay is over. The hook may start
        # observing a moment after it says so: the chord goes down until it has fired once.
        deadline = time.monotonic() + 10
        while triggered(app) == before:
            assert time.monotonic() < deadline, "the chord never fired"
            app.keys("keydown", str(SUPER_L), "keydown", str(SHIFT_L), "keydown", str(F_POSITION), "sleep",
                     "0.8", "keyup", str(F_POSITION), "keyup", str(SHIFT_L), "keyup", str(SUPER_L))
    finally:
        sandbox.run("xset", "r", "rate", "r", "off")  # back to the test display's settings
    app.wait_viewable()
    wait_until(app.has_focus, timeout=5, what="keyboard focus on the window")
    press_together(app, *CHORD)  # handled after every repeat before it
    app.wait_for_log(TRIGGERED, count=before + 2)
    assert triggered(app) == before + 2
    app.wait_viewable(False)  # a fresh chord over the focused panel hides it


@pytest.mark.parametrize("setxkbmap, chord, near_miss", [
    # Dvorak: keycode 41 types "u" yet is still the F-position key; the key typing "f" is not.
    (("dvorak",), CHORD, (SUPER_L, SHIFT_L, 29)),
    # Other keycode rules number the keys differently: they are found by XKB position name.
    (("-keycodes", "xfree86", "us"), (115, SHIFT_L, F_POSITION), (116, SHIFT_L, F_POSITION)),
], ids=["dvorak", "xfree86-keycodes"])
def test_chord_keys_are_physical_positions(launch, sandbox, setxkbmap, chord, near_miss):
    sandbox.run("setxkbmap", *setxkbmap)
    try:
        app = summon_with(launch(), chord)
        assert fires_only_on_last(app, near_miss, chord)
    finally:
        sandbox.run("setxkbmap", "-keycodes", "evdev", "us")


def test_display_without_record_reports_false_explains_and_keeps_running(tmp_path, session_bus):
    server = Xvfb(extra_args=("-extension", "RECORD"))
    app = None
    try:
        app = AppProcess(Sandbox(tmp_path, server.display, session_bus.address))
        app.wait_for_log(HOOK_STARTED)
        assert [m for m in app.log_messages() if m in START_UP_LINES] == start_up_lines(trusted=False)
        unavailable = [line for line in app.stderr.splitlines() if "global key chord" in line]
        assert len(unavailable) == 1 and "unavailable" in unavailable[0] and "RECORD" in unavailable[0]
        assert "missing on display" not in app.stderr  # no library noise around the explanation
        app.window_id()  # the window shell runs on
        assert app.proc.poll() is None
    finally:
        if app:
            app.stop()
        server.stop()


def test_keys_typed_right_after_the_chord_reach_the_field_whole(launch, sandbox):
    documents = sandbox.home / "Documents"
    documents.mkdir()
    (documents / "lanternfish.txt").write_text("x\n")
    app = launch()
    app.wait_armed()
    for round in range(3):
        # Typed the moment the window holds the keyboard, as a user who knows the chord does; the
        # first show is where letters were lost, while the page's first frame was still to come.
        app.summon()
        seen = len(app.log_messages())
        app.type_text("lanternfish")
        app.wait_for_log(L.search_called("lanternfish", ""), count=round + 1)
        # A pause of the page between two keys may search what was typed so far: never less.
        searched = [L.values_of(L.SEARCH_CALLED_IN, line)[0] for line in app.log_messages()[seen:]
                    if L.values_of(L.SEARCH_CALLED_IN, line)]
        assert all(L.quoted("lanternfish").startswith(query[:-1]) for query in searched), (round, searched)
        app.keys("key", "Escape")
        app.wait_viewable(False)
