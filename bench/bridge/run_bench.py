#!/usr/bin/env python3
"""Big answers across the bridge: time from the native answer to the page's promise, and the
longest gap between animation frames in the page while the answer arrives.

    LINTROVE_BUILD=build /usr/bin/python3 bench/bridge/run_bench.py [--sizes 50,20000,200000] [--rounds 5]

Runs lintrove-bridge-probe (a test build) under its own Xvfb with the window shown; its Search
answers the requested number of made-up records, encoded as the real Search's answer is.
"""

from __future__ import annotations

import argparse
import json
import re
import statistics
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
from harness import BUILD, AppProcess, Sandbox, Xvfb, wait_until  # noqa: E402


def peak_memory(session: int) -> dict[str, int]:
    """Peak resident memory (VmHWM, MB) of every process of the run's session, by name."""
    peaks: dict[str, int] = {}
    for status in Path("/proc").glob("[0-9]*/status"):
        try:
            fields = dict(line.split(":", 1) for line in status.read_text().splitlines() if ":" in line)
            if int(Path(status.parent / "stat").read_text().rsplit(")", 1)[1].split()[3]) != session:
                continue
        except (OSError, ValueError, IndexError):
            continue
        if "VmHWM" in fields:
            name = fields["Name"].strip()
            peaks[name] = peaks.get(name, 0) + int(fields["VmHWM"].split()[0]) // 1024
    return peaks


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--sizes", default="50,20000,200000")
    parser.add_argument("--rounds", type=int, default=5)
    options = parser.parse_args()

    server = Xvfb()
    try:
        with tempfile.TemporaryDirectory() as root:
            sandbox = Sandbox(Path(root), server.display)
            path = f"/?sizes={options.sizes}&rounds={options.rounds}#bench"
            app = AppProcess(sandbox, BUILD / "lintrove-bridge-probe", args=("--show", "--path", path),
                             env=sandbox.env(LINTROVE_PROBE_SYNTHETIC_SEARCH="1"))
            try:
                wait_until(lambda: app._alive_or_fail() and "PROBE bench-done" in app.stdout,
                           timeout=600, what="the benchmark")
                out = app.stdout
                peaks = peak_memory(app.proc.pid)
            finally:
                app.stop()
    finally:
        server.stop()

    answered = [int(t) for t in re.findall(r"^probe: answered Search at (\d+)$", out, re.M)]
    resolved = [json.loads(j) for j in re.findall(r"^PROBE bench (.*)$", out, re.M)]
    rows: dict[int, list[tuple[int, int]]] = {}
    for native, page in zip(answered, resolved):
        rows.setdefault(page["size"], []).append((page["resolvedAt"] - native, page["longestGap"]))

    print(f"{'records':>8} {'median ms':>10} {'min ms':>8} {'max ms':>8} {'longest frame gap ms (median)':>30}")
    for size, samples in rows.items():
        latencies = [latency for latency, _ in samples]
        gaps = [gap for _, gap in samples]
        print(f"{size:>8} {statistics.median(latencies):>10.0f} {min(latencies):>8} {max(latencies):>8} "
              f"{statistics.median(gaps):>30.0f}")
    print("peak resident memory, MB: " + ", ".join(f"{name} {mb}" for name, mb in sorted(peaks.items())))
    return 0


if __name__ == "__main__":
    sys.exit(main())
