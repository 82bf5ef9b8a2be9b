#!/usr/bin/env python3
"""What the app costs the machine while it waits hidden: processor time and wake-ups of the app and of
WebKit's web and network processes, per thread, over a spell with nothing changing, and the memory
they hold.

    LINTROVE_BUILD=build /usr/bin/python3 bench/app/idle.py [--home CORPUS_HOME] [--seconds 60]
        [--searches 1000] [--later 300]

The app starts hidden, as a login starts it, in a private Xvfb and session bus, with HOME at
CORPUS_HOME (a home made by bench/corpus/make_corpus.py; an empty home without it). It is measured
hidden since start, once the name index is built and the chord armed (and the content index
ready, in a build that keeps one); then the chord shows the
panel and SEARCHES searches are typed into it, Escape hides it, and it is measured again once the
web process has had its period to weigh its memory (SETTLE_AFTER_USE_S); its memory is read once
more after LATER seconds more hidden.

A search is one word of WORDS typed over the field's text (select all, then the letters, each of
which draws the name rows from the index), then a pause past the page's delay, which starts the
whole search; the next word stops it, as it does for a user typing. Every WHOLE_EVERY-th search
is waited for to its end ("Search done"), the first of them 'e', which finds the most.

- processor time: each thread's time on a core, from /proc/PID/task/TID/schedstat (nanoseconds);
- wake-ups: each thread's voluntary context switches from /proc/PID/task/TID/status: a thread that
  sleeps and is woken switches away once per wake-up;
- memory: RSS, PSS and USS (the pages only that process maps) of each process from
  /proc/PID/smaps_rollup, at the end of each spell. PSS shares a library's pages among every
  process that maps them, other programs' included: another WebKit program running beside the
  benchmark lowers it. USS does not depend on them.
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
from Xlib import XK  # noqa: E402
from xclient import ESCAPE, XClient  # noqa: E402

SETTLE_S = 5
# WebKit's web process weighs its memory every 30 s.
SETTLE_AFTER_USE_S = 35
WORDS = ["e", "config", "readme", "index", "notes", "plan", "main", "test", "data", "html", "zzqx",
         "report", "image", "license", "make", "doc", "util", "font", "share", "python"]
WHOLE_EVERY = 50
# Past the page's 300 ms delay: the whole search starts before the next word stops it.
PAUSE_S = 0.4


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


def memory_line(root: int) -> str:
    """RSS/PSS/USS of each process of the tree (the same names summed), in MiB."""
    memory: dict[str, tuple[int, ...]] = {}
    for pid in descendants(root):
        name = command_name(pid)
        if name != "timeout":
            rss, pss = memory_kib(pid)
            memory[name] = tuple(map(sum, zip(memory.get(name, (0, 0, 0)), (rss, pss, private_kib(pid)))))
    parts = ", ".join(f"{name} {rss // 1024}/{pss // 1024}/{uss // 1024}"
                      for name, (rss, pss, uss) in sorted(memory.items()))
    totals = [sum(values[i] for values in memory.values()) // 1024 for i in range(3)]
    return f"  memory RSS/PSS/USS MiB: total {totals[0]}/{totals[1]}/{totals[2]} ({parts})"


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
        detail = ", ".join(f"{name} {woken * 60 / seconds:.0f}/min {used:.1f} ms" for name, used, woken in busiest)
        lines.append(f"  {process:22} {total_ms:8.1f} ms on a core, {total_woken * 60 / seconds:6.1f} wake-ups/min"
                     f"  ({len(threads)} threads; {detail or 'none woke'})")
    lines.append(memory_line(root))
    return lines


def content_index_settled(messages: list[str]):
    """The content index's line "ready" or "not built" once written; a text where none is kept."""
    if not any(m.startswith((L.prefix(L.CONTENT_INDEX_BUILDING), L.prefix(L.CONTENT_INDEX_LOADED)))
               for m in messages):
        return "no content index"
    return next((m for m in messages if m.startswith((L.prefix(L.CONTENT_INDEX_READY),
                                                      L.prefix(L.CONTENT_INDEX_NOT_BUILT)))), None)


def done_after(messages: list[str], query: str) -> str | None:
    """A "Search done" line after the last search called for query: it has ended (or one before it has,
    which the next letters typed then wait for)."""
    called = L.search_called(query)
    starts = [i for i, message in enumerate(messages) if message == called]
    if not starts:
        return None
    return next((m for m in messages[starts[-1]:] if m.startswith(L.prefix(L.SEARCH_DONE))), None)


def search_session(app: AppProcess, x: XClient, count: int) -> int:
    """Types `count` searches into the panel shown; returns how many were waited for to their end."""
    control = x.display.keysym_to_keycode(XK.string_to_keysym("Control_L"))
    select_all = x.display.keysym_to_keycode(XK.string_to_keysym("a"))
    waited = 0
    for number in range(count):
        word = WORDS[number % len(WORDS)]
        x.key(control, True)
        x.tap(select_all)
        x.key(control, False)
        x.type_text(word, gap_s=0.02)
        if number % WHOLE_EVERY == 0:
            wait_until(lambda: done_after(app.log_messages(), word), timeout=600,
                       what=f"the whole search for {word!r}")
            waited += 1
        else:
            x.pump(PAUSE_S)
    return waited


def say(*lines: str):
    """Each line as soon as it is known: a run that fails late keeps what it measured."""
    print(*lines, sep="\n", flush=True)


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--home", help="a home made by bench/corpus/make_corpus.py")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--searches", type=int, default=1000)
    parser.add_argument("--later", type=float, default=300, help="seconds more hidden before the last reading")
    options = parser.parse_args()

    server, bus = Xvfb(), SessionBus()
    x = XClient(server.display)
    try:
        with tempfile.TemporaryDirectory(prefix="lintrove-idle-") as root:
            sandbox = Sandbox(Path(root), server.display, bus.address)
            env = sandbox.env(**({"HOME": options.home} if options.home else {}))
            app = AppProcess(sandbox, env=env, timeout_s=int(4 * options.seconds + options.later + 3600))
            try:
                app.wait_for_log(L.HOTKEY_ARMED, timeout=60)
                built = wait_until(lambda: [m for m in app.log_messages() if m.startswith(L.prefix(L.INDEX_BUILT))],
                                   timeout=600, what="the name index built")
                say(built[0])
                # A build that keeps a content index starts it once it has the names, and reads
                # every file.
                time.sleep(SETTLE_S)
                say(wait_until(lambda: content_index_settled(app.log_messages()), timeout=3600,
                               what="the content index ready"))
                time.sleep(SETTLE_S)
                say(f"hidden since start, {options.seconds:.0f} s:")
                say(*spell(app.pid, options.seconds))

                shown = app.log_messages().count(L.WINDOW_SHOWN)
                while app.log_messages().count(L.WINDOW_SHOWN) == shown:
                    x.chord()
                    x.pump(0.5)
                x.pump(2)
                began = time.monotonic()
                waited = search_session(app, x, options.searches)
                took = time.monotonic() - began
                say(f"{options.searches} searches typed in {took:.0f} s ({waited} waited for to their end)")
                say("  shown, after them:")
                say(memory_line(app.pid))
                hide_asked = time.monotonic()
                while app.is_viewable():
                    x.tap(ESCAPE)
                    try:
                        app.wait_viewable(False, timeout=30)
                    except TimeoutError:
                        print("still shown 30 s after Escape; the log ends:", *app.log_messages()[-15:],
                              sep="\n  ", flush=True)
                say(f"  hidden {time.monotonic() - hide_asked:.1f} s after Escape")
                time.sleep(SETTLE_AFTER_USE_S)
                say(f"hidden after them and Escape, {SETTLE_AFTER_USE_S} s on, a spell of {options.seconds:.0f} s:")
                say(*spell(app.pid, options.seconds))
                time.sleep(options.later)
                say(f"hidden {SETTLE_AFTER_USE_S + options.seconds + options.later:.0f} s after Escape:")
                say(memory_line(app.pid))
            finally:
                app.stop()
    finally:
        x.close()
        bus.stop()
        server.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
