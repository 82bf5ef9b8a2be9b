"""Where the window appears: centred on the monitor that holds the pointer."""

from __future__ import annotations

import pytest

from harness import AppProcess, Sandbox, Weston, Xwayland

MONITOR_WIDTH = 1200


@pytest.fixture
def two_monitors(xserver):
    """An X display whose RandR lists two monitors side by side: Xvfb has a single output, so the display is an
    Xwayland on a weston that shows two outputs as windows on the test's X server."""
    weston = Weston("--backend=x11-backend.so", "--output-count=2", f"--width={MONITOR_WIDTH}",
                    "--height=1000", "--use-pixman", env={"DISPLAY": xserver.display})
    try:
        xwayland = Xwayland(weston)
        yield xwayland
        xwayland.stop()
    finally:
        weston.stop()


def test_window_is_centred_on_the_monitor_under_the_pointer(tmp_path, session_bus, two_monitors):
    app = AppProcess(Sandbox(tmp_path, two_monitors.display, session_bus.address))
    try:
        app.wait_armed()
        # Right monitor, then left; a window wholly on the pointer's monitor keeps its place.
        for pointer_x, window_x in ((1800, MONITOR_WIDTH + 124), (300, 124), (1000, 124)):
            app.sandbox.run("xdotool", "mousemove", str(pointer_x), "500")
            app.summon()
            assert app.geometry() == {"x": window_x, "y": 264, "width": 952, "height": 472}
            app.keys("key", "Escape")
            app.wait_viewable(False)
    finally:
        app.stop()
