#!/usr/bin/env python3
"""What the app costs the machine while it waits hidden: processor time and wake-ups of the app and of
WebKit's web and network processes, per thread, over a spell with nothing changing, and the memory
they hold.

    LINTROVE_BUILD=build /usr/bin/python3 bench/app/idle.py [--home CORPUS_HOME] [--seconds 60]

The app starts hidden, as a login starts it, in a private Xvfb and session bus, with HOME at
CORPUS_HOME (a home made by bench/corpus/make_corpus.py; an empty home without it). It is measured
twice: hidden since start, once the name index is built and the chord armed, and again after the
chord has shown the panel once and Escape has hidden it. Each spell starts after a few seconds of
settling.

- processor time: each thread's time on a core, from /proc/PID/task/TID/schedstat (nanoseconds);
- wake-ups: each thread's voluntary context switches from /proc/PID/task/TID/status: a thread that
  sleeps and is woken switches away once per wake-up;
- memory: RSS, PSS and USS (the pages only that process maps) of each process from
  /proc/PID/smaps_rollup, at the end of each spell. PSS shares a library's pages among every
  process that maps them, other programs' included: another WebKit program running beside the
  benchmark lowers it. USS does not depend on them.

The second spell follows a show, a search for 'e' (a long answer on a large home) and Escape, once
the web process has had its period to weigh its memory (SETTLE_AFTER_USE_S).
"""

from __future__ import annotations

import argparse
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parents[1] / "tests" / "e2e"))
import log_lines as L  # noqa: E402
from harness import AppProcess, Sandbox, SessionBus, Xvfb, wait_until  # noqa: E402
from procmem import command_name, descendants, memory_kib, private_kib  # noqa: E402
from xclient import ESCAPE, XClient  # noqa: E402

SETTLE_S = 5
# WebKit's web process weighs its memory every 30 s.
SETTLE_AFTER_USE_S = 35


def thread_counters(pid: int) -> dict[tuple[int, int], tuple[str, int, int]]:
    """{(pid, tid): (thread name, ns on a core, voluntary switches)} for the threads alive now."""
    found = {}
    for task in Path(f"/proc/{pid}/task").glob("*"):
        try:
            name = (task / "comm").read_text().strip()
            on_core = int((task / "schedstat").read_text().split()[0])
            switches = next(int(line.split()[1]) for line in (task / "status").read_text().splitlines()
                            if line.startswith("voluntary_ctxt_switches:"))
        except (OSError, StopIteration, ValueError):
            continue
        found[(pid, int(task.name))] = (name, on_core, switches)
    return found


def tree_counters(root: int) -> dict[tuple[int, int], tuple[str, int, int]]:
    counters = {}
    for pid in descendants(root):
        counters.update(thread_counters(pid))
    return counters


def spell(root: int, seconds: float) -> list[str]:
    """Per process of the tree: processor time and wake-ups over `seconds`, and its busiest threads."""
    names = {pid: command_name(pid) for pid in descendants(root)}
    before = tree_counters(root)
    time.sleep(seconds)
    after = tree_counters(root)
    per_process: dict[str, list[tuple[str, float, int]]] = {}
    for key, (thread, on_core, switches) in after.items():
        _, start_core, start_switches = before.get(key, (thread, 0, 0))
        used_ms = (on_core - start_core) / 1e6
        woken = switches - start_switches
        per_process.setdefault(names.get(key[0], "?"), []).append((thread, used_ms, woken))
    lines = []
    for process, threads in sorted(per_process.items()):
        total_ms = sum(used for _, used, _ in threads)
        total_woken = sum(woken for _, _, woken in threads)
        busiest = sorted((t for t in threads if t[2] > 0 or t[1] >= 0.05), key=lambda t: (-t[2], -t[1]))[:6]
        detail = ", ".join(f"{name} {woken / seconds:.1f}/s {used:.1f} ms" for name, used, woken in busiest)
        lines.append(f"  {process:22} {total_ms:8.1f} ms on a core, {total_woken / seconds:6.2f} wake-ups/s"
                     f"  ({len(threads)} threads; {detail or 'none woke'})")
    memory = {}
    for pid in descendants(root):
        name = command_name(pid)
        if name != "timeout":
            rss, pss = memory_kib(pid)
            memory[name] = tuple(map(sum, zip(memory.get(name, (0, 0, 0)), (rss, pss, private_kib(pid)))))
    parts = ", ".join(f"{name} {rss // 1024}/{pss // 1024}/{uss // 1024}"
                      for name, (rss, pss, uss) in sorted(memory.items()))
    totals = [sum(values[i] for values in memory.values()) // 1024 for i in range(3)]
    lines.append(f"  memory RSS/PSS/USS MiB: total {totals[0]}/{totals[1]}/{totals[2]} ({parts})")
    return lines


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--home", help="a home made by bench/corpus/make_corpus.py")
    parser.add_argument("--seconds", type=float, default=60)
    options = parser.parse_args()

    server, bus = Xvfb(), SessionBus()
    x = XClient(server.display)
    report = []
    try:
        with tempfile.TemporaryDirectory(prefix="lintrove-idle-") as root:
            sandbox = Sandbox(Path(root), server.display, bus.address)
            env = sandbox.env(**({"HOME": options.home} if options.home else {}))
            app = AppProcess(sandbox, env=env, timeout_s=int(4 * options.seconds + 600))
            try:
                app.wait_for_log(L.HOTKEY_ARMED, timeout=60)
                wait_until(lambda: any(m.startswith(L.prefix(L.INDEX_BUILT)) for m in app.log_messages()),
                           timeout=300, what="the name index built")
                time.sleep(SETTLE_S)
                report.append(f"hidden since start, {options.seconds:.0f} s:")
                report += spell(app.pid, options.seconds)

                shown = app.log_messages().count(L.WINDOW_SHOWN)
                while app.log_messages().count(L.WINDOW_SHOWN) == shown:
                    x.chord()
                    x.pump(0.5)
                x.pump(2)
                searched = len([m for m in app.log_messages() if m.startswith(L.prefix(L.SEARCH_DONE))])
                x.type_text("e")
                done = wait_until(lambda: [m for m in app.log_messages() if m.startswith(L.prefix(L.SEARCH_DONE))]
                                  [searched:], timeout=600, what="the search for 'e'")
                x.pump(2)
                x.tap(ESCAPE)
                app.wait_viewable(False)
                time.sleep(SETTLE_AFTER_USE_S)
                report.append(f"hidden after a show, a search for 'e' ({done[0]}) and Escape, "
                              f"{options.seconds:.0f} s:")
                report += spell(app.pid, options.seconds)
            finally:
                app.stop()
    finally:
        x.close()
        bus.stop()
        server.stop()
    print("\n".join(report))
    return 0


if __name__ == "__main__":
    sys.exit(main())
