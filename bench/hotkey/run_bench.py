#!/usr/bin/env python3
"""Global chord to window on screen: time from the completing key press reaching the X server to
the window being mapped, with Escape hiding it again between rounds.

    LINTROVE_BUILD=build /usr/bin/python3 bench/hotkey/run_bench.py [--rounds 50]

Runs the real app under its own Xvfb; keys go in through XTest, and the map is seen as the
MapNotify event of the app's window.
"""

from __future__ import annotations

import argparse
import ctypes
import select
import statistics
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
from harness import AppProcess, Sandbox, SessionBus, Xvfb  # noqa: E402

SUPER_L, SHIFT_L, F_POSITION, ESCAPE = 133, 50, 41, 9
UNMAP_NOTIFY, MAP_NOTIFY, STRUCTURE_NOTIFY_MASK = 18, 19, 1 << 17


class XClient:
    """Just enough Xlib to press keys and watch one window being mapped and unmapped."""

    def __init__(self, display: str):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.display = ctypes.c_void_p(self.x11.XOpenDisplay(display.encode()))
        if not self.display:
            raise RuntimeError(f"cannot open {display}")
        self.fd = self.x11.XConnectionNumber(self.display)
        self.event = ctypes.create_string_buffer(192)  # sizeof(XEvent)

    def watch(self, window: int):
        self.x11.XSelectInput(self.display, ctypes.c_ulong(window), ctypes.c_long(STRUCTURE_NOTIFY_MASK))
        self.x11.XSync(self.display, 0)

    def key(self, code: int, down: bool):
        self.xtst.XTestFakeKeyEvent(self.display, code, int(down), ctypes.c_ulong(0))
        self.x11.XSync(self.display, 0)

    def wait_for(self, event_type: int, timeout: float = 5.0) -> float:
        """Monotonic time at which an event of the type was read."""
        deadline = time.monotonic() + timeout
        while True:
            while self.x11.XPending(self.display):
                self.x11.XNextEvent(self.display, self.event)
                if int.from_bytes(self.event.raw[:4], sys.byteorder) == event_type:
                    return time.monotonic()
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError(f"no X event {event_type}")
            select.select([self.fd], [], [], left)


def hide_with_escape(x: XClient, tries: int = 20):
    """Escape in the page hides the window; until the page has loaded it is not listening yet."""
    for _ in range(tries):
        x.key(ESCAPE, True)
        x.key(ESCAPE, False)
        try:
            x.wait_for(UNMAP_NOTIFY, timeout=0.5)
            return
        except TimeoutError:
            pass
    raise TimeoutError("Escape never hid the window")


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=50)
    options = parser.parse_args()

    server, bus = Xvfb(), SessionBus()
    try:
        with tempfile.TemporaryDirectory() as root:
            app = AppProcess(Sandbox(Path(root), server.display, bus.address))
            try:
                app.wait_for_log("registerHotkey: hook.Start() done, ch not nil: true")
                x = XClient(server.display)
                x.watch(int(app.window_id()))
                time.sleep(1)  # the hook observes shortly after it has been started
                latencies = []
                for _ in range(options.rounds):
                    x.key(SUPER_L, True)
                    x.key(SHIFT_L, True)
                    pressed = time.monotonic()
                    x.key(F_POSITION, True)
                    latencies.append((x.wait_for(MAP_NOTIFY) - pressed) * 1000)
                    for code in (F_POSITION, SHIFT_L, SUPER_L):
                        x.key(code, False)
                    hide_with_escape(x)
            finally:
                app.stop()
    finally:
        bus.stop()
        server.stop()

    latencies.sort()
    print(f"chord to window mapped, {len(latencies)} rounds: median {statistics.median(latencies):.1f} ms, "
          f"p90 {latencies[int(len(latencies) * 0.9) - 1]:.1f} ms, max {latencies[-1]:.1f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
