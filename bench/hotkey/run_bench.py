#!/usr/bin/env python3
"""Global chord to window on screen: time from the completing key press reaching the X server to
the window being mapped, with Escape hiding it again between rounds.

    LINTROVE_BUILD=build /usr/bin/python3 bench/hotkey/run_bench.py [--rounds 50]

Runs the real app under its own Xvfb; keys go in through XTest, and the map is seen as the
MapNotify event of the app's window.
"""

from __future__ import annotations

import argparse
import statistics
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
import log_lines as L  # noqa: E402
from harness import AppProcess, Sandbox, SessionBus, Xvfb  # noqa: E402
from xclient import ESCAPE, F_POSITION, MAP_NOTIFY, SHIFT_L, SUPER_L, UNMAP_NOTIFY, XClient  # noqa: E402


def hide_with_escape(x: XClient, tries: int = 20):
    """Escape in the page hides the window; until the page has loaded it is not listening yet."""
    for _ in range(tries):
        since = len(x.maps)
        x.tap(ESCAPE)
        try:
            x.wait_for_map(UNMAP_NOTIFY, since, timeout=0.5)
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
                app.wait_for_log(L.HOTKEY_ARMED)
                x = XClient(server.display)
                x.watch(int(app.window_id()), drawing=False)
                time.sleep(1)  # the hook observes shortly after it has been started
                latencies = []
                for _ in range(options.rounds):
                    x.key(SUPER_L, True)
                    x.key(SHIFT_L, True)
                    since = len(x.maps)
                    pressed = time.monotonic()
                    x.key(F_POSITION, True)
                    latencies.append((x.wait_for_map(MAP_NOTIFY, since, timeout=5.0) - pressed) * 1000)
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
