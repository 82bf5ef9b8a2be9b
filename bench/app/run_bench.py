#!/usr/bin/env python3
"""The real app, measured from outside as a user meets it: start-up, memory, keystroke to rows, name
rows as you type, and a 200,000-hit answer.

    LINTROVE_BUILD=build /usr/bin/python3 bench/app/run_bench.py --corpus CORPUS_HOME \
        [--corpus-30 CORPUS_30_HOME] [--big-corpus BIG_HOME] [--rounds 10] \
        [--only startup,memory,keystroke,typing,answers,big]

CORPUS_HOME is a home made by bench/corpus/make_corpus.py (10 units); BIG_HOME, made on first use,
holds the 200,000 files of the big answer.

The product build is measured as it ships: no hooks in the app, no page marks. Everything is seen
through the X server of a private Xvfb (no compositor, so transparent pixels read back black):
 - keys go in through XTest; a key press counts from the XSync round trip that follows it;
 - "window on screen" is its MapNotify; "panel painted" is the first moment a polled strip of the
   bar's pixels (XGetImage every few ms) turns from black to lit;
 - "rows drawn": the first XDamage report after which a strip across the first row's name crosses
   text (bright glyphs on the dark glass). Neither a repaint of the list area nor a lit strip will
   do: while the delay runs the panel shows its empty state, whose glass covers the strip, and
   without a compositor the window is cut to the panel, whose shape changes as the search starts;
 - frames, non-composited (the default here), are the XDamage reports while the spinner turns; in
   WebKit's default, accelerated mode (--accelerated) every frame reports the whole window;
 - the search's steps are its own log lines, polled every few ms: "Search called", the file-name pass
   ("pass1 ..."; from the name index once it is built) and "Search done"; the panel draws the name
   hits as soon as they are known, so the first rows usually come before the search is done;
 - memory is RSS and PSS from /proc/PID/smaps_rollup of the app and every process under it.
"""

from __future__ import annotations

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parents[1] / "tests" / "e2e"))
import log_lines as L  # noqa: E402
from harness import BUILD, AppProcess, Sandbox, SessionBus, Xvfb  # noqa: E402
from procmem import command_name, descendants, tree_memory  # noqa: E402
from Xlib import XK  # noqa: E402
from xclient import ESCAPE, MAP_NOTIFY, SUBSTRUCTURE_NOTIFY_MASK, UNMAP_NOTIFY, XClient  # noqa: E402

HOTKEY_READY = L.HOTKEY_ARMED
DEBOUNCE_S = 0.300
# The panel lies this far inside the window's left and top edges (room for its shadow).
PANEL_LEFT, PANEL_TOP = 36, 28
# A strip of window pixels (window coordinates) across the search bar.
BAR_STRIP = (PANEL_LEFT + 60, PANEL_TOP + 30, 300)
LIST_TOP = PANEL_TOP + 95  # where the first row starts, in window pixels
ROW_STRIP = (PANEL_LEFT + 60, LIST_TOP + 20, 300)  # a strip across the first row's text
SPINNER_RIGHT = PANEL_LEFT + 50  # the busy spinner sits left of this, inside the bar
LIT = 90  # highest channel sum above which a strip counts as drawn (transparent reads back 0)
# Channel sums between the brightest and the darkest pixel of a strip that crosses text: the glass
# alone, with its sheen, stays far below.
TEXT_CONTRAST = 200
BIG_RECORDS = 200_000
BIG_QUERY = "bulkrecord"


def median_and_range(values: list[float]) -> str:
    return f"{statistics.median(values):7.1f} ({min(values):.1f}-{max(values):.1f})"


class Bench:
    def __init__(self, options):
        self.options = options
        self.server = Xvfb()
        self.bus = SessionBus()
        self.root = Path(tempfile.mkdtemp(prefix="lintrove-bench-"))
        self.x = XClient(self.server.display)

    def close(self):
        self.x.close()
        self.bus.stop()
        self.server.stop()
        subprocess.run(["rm", "-rf", str(self.root)], check=False)

    def start(self, name: str, home: Path | None = None, cache: Path | None = None) -> AppProcess:
        sandbox = Sandbox(self.root / name, self.server.display, self.bus.address)
        overrides = {"HOME": str(home)} if home else {}
        if cache:
            overrides["XDG_CACHE_HOME"] = str(cache)
        if not self.options.accelerated:
            # Only WebKit's non-composited drawing path reports damage by area, which times the rows
            # and the frames exactly; --accelerated measures the mode users get.
            overrides["WEBKIT_DISABLE_COMPOSITING_MODE"] = "1"
        return AppProcess(sandbox, env=sandbox.env(**overrides))

    def lit(self, window: int, strip: tuple[int, int, int]) -> bool:
        x, y, width = strip
        return self.x.brightest(window, x, y, width) > LIT

    def mapped_app_window(self, since: int) -> tuple[float, int] | None:
        """(time, window) of the app's window if it was mapped since the given count of map events."""
        for at, kind, window in self.x.maps[since:]:
            if kind == MAP_NOTIFY and self.x.is_drawable_window(window):
                return at, window
        return None

    def reshown(self, window: int) -> bool:
        """True while the window is mapped. A chord still on its way when the window came finds the
        panel in front and hides it again; then this presses one more and gives False."""
        kinds = [kind for _, kind, mapped in self.x.maps if mapped == window]
        if kinds and kinds[-1] == UNMAP_NOTIFY:
            self.x.chord()
            return False
        return True

    def show(self, app: AppProcess) -> int:
        """Presses the chord until the window maps, then waits until the panel is painted; returns the
        window. The hook arms shortly after its ready line, and other runs may write that line to the
        shared log too."""
        self.x.watch_root(SUBSTRUCTURE_NOTIFY_MASK)
        since = len(self.x.maps)
        deadline = time.monotonic() + 20
        while (shown := self.mapped_app_window(since)) is None:
            if time.monotonic() > deadline:
                raise TimeoutError("the chord never showed the window")
            self.x.chord()
            self.x.pump(0.25)
        window = shown[1]
        self.x.watch(window)
        self.x.wait_for(lambda: self.lit(window, BAR_STRIP), 30, "the panel painted")
        return window

    def hide_and_show_empty(self, app: AppProcess, window: int):
        """Escape empties the field and the list and hides; the chord shows the empty panel again."""
        maps = len(self.x.maps)
        self.x.tap(ESCAPE)
        self.x.wait_for(lambda: len(self.x.maps) > maps, 5, "the window hidden")
        self.x.chord()
        self.x.wait_for(lambda: any(kind == MAP_NOTIFY for _, kind, _ in self.x.maps[maps:]), 5, "the window shown")
        self.x.wait_for(lambda: self.lit(window, BAR_STRIP), 5, "the panel painted")
        self.x.pump(1.0)  # let the first paint and any fade settle

    def spinner_stopped(self, since: float, quiet: float = 1.0, timeout: float = 180) -> float:
        """Time of the spinner's last frame since then (the magnifier taking its place), once the bar's
        icon has stayed still for `quiet` seconds: the whole answer has been taken in."""
        def icon_frames():
            return [at for at, x, y, _width, height in self.x.damage if at >= since and in_icon_area(x, y, height)]

        self.x.wait_for(lambda: icon_frames() and time.monotonic() - icon_frames()[-1] >= quiet, timeout,
                        "the spinner stopped")
        return icon_frames()[-1]

    def shows_text(self, window: int, strip: tuple[int, int, int]) -> bool:
        """Whether a strip of window pixels crosses text: bright glyphs on the dark glass."""
        sums = self.x.channel_sums(window, *strip)
        return bool(sums) and max(sums) - min(sums) > TEXT_CONTRAST

    def rows_at_damage(self, window: int):
        """A function of `since` giving the time of the first damage report since then after which
        a strip across the first row's name crosses text. Each report is looked at once, as it comes
        in, so this must be polled while the rows are awaited."""
        if self.shows_text(window, ROW_STRIP):
            raise RuntimeError("the first row's place shows text before the search: rows cannot be timed")
        state = {"checked": len(self.x.damage), "at": None}

        def drawn(since: float) -> float | None:
            fresh = self.x.damage[state["checked"]:]
            state["checked"] = len(self.x.damage)
            if state["at"] is None and fresh and fresh[-1][0] >= since and self.shows_text(window, ROW_STRIP):
                state["at"] = fresh[-1][0]
            return state["at"]
        return drawn

    def type_until_rows(self, query: str, window: int, timeout: float = 60, app: AppProcess | None = None,
                        log_lines: tuple[str, ...] = ()) -> tuple[float, float, dict[str, float]]:
        """Types the query; returns (last key press, first rows drawn, {log line's start: time first
        seen}) in monotonic seconds, once the rows are drawn and every line has been seen. Only paints
        from 300 ms after the last key count: nothing before can come from this search. The app's log
        is polled every few ms for lines that start with the given texts."""
        seen = len(app.log_messages()) if app else 0
        drawn = self.rows_at_damage(window)
        pressed = self.x.type_text(query)
        marks: dict[str, float] = {}

        def rows_drawn_and_lines_seen():
            if app and len(marks) < len(log_lines):
                new = app.log_messages()[seen:]
                for start in log_lines:
                    if start not in marks and any(line.startswith(start) for line in new):
                        marks[start] = time.monotonic()
            return drawn(pressed + DEBOUNCE_S) and len(marks) == len(log_lines)

        self.x.wait_for(rows_drawn_and_lines_seen, timeout, "rows drawn and the search's log lines")
        return pressed, drawn(pressed + DEBOUNCE_S), marks

    # 1. Start-up ---------------------------------------------------------------
    def startup(self) -> list[str]:
        """Process start to panel painted by a chord, pressing the chord every 25 ms from the start, so
        the figure includes the page's load and the keyboard hook arming, whichever comes last.
        The rounds share one cache folder, as a user's launches do: the first runs with it empty
        (under software GL the graphics driver then compiles its shaders, which it keeps there)."""
        self.x.watch_root(SUBSTRUCTURE_NOTIFY_MASK)
        armed, mapped, painted = [], [], []
        cache = self.root / "startup-cache"
        for round_number in range(self.options.startup_rounds):
            app = self.start(f"startup-{round_number}", cache=cache)
            try:
                maps = len(self.x.maps)
                window = None
                while window is None:
                    if time.monotonic() - app.started > 20:
                        raise TimeoutError("the chord never showed the window")
                    self.x.chord()
                    self.x.pump(0.025)
                    if len(armed) == round_number and HOTKEY_READY in app.log_messages():
                        armed.append((time.monotonic() - app.started) * 1000)
                    shown = self.mapped_app_window(maps)
                    if shown:
                        mapped.append((shown[0] - app.started) * 1000)
                        window = shown[1]
                self.x.wait_for(lambda: self.reshown(window) and self.lit(window, BAR_STRIP), 30,
                                "the panel painted")
                painted.append((time.monotonic() - app.started) * 1000)
            finally:
                app.stop()
        later = slice(1, None) if len(painted) > 1 else slice(None)
        return [f"start-up: process start to the hook's ready log line, ms     {median_and_range(armed[later])}",
                f"start-up: process start to window shown by the chord, ms     {median_and_range(mapped[later])}",
                f"start-up: process start to panel painted (page ready), ms    {median_and_range(painted[later])}",
                f"start-up: the same at the first launch, caches empty, ms     {armed[0]:.1f} / {mapped[0]:.1f} / "
                f"{painted[0]:.1f}"]

    # 3b. Memory ----------------------------------------------------------------
    def memory(self) -> list[str]:
        app = self.start("memory")
        lines = []
        try:
            app.wait_for_log(HOTKEY_READY)
            time.sleep(5)
            hidden = tree_memory(app.proc.pid)
            self.show(app)
            self.x.pump(5)
            shown = tree_memory(app.proc.pid)
        finally:
            app.stop()
        for label, figures in (("hidden", hidden), ("shown", shown)):
            parts = ", ".join(f"{name} {rss // 1024}/{pss // 1024}" for name, (rss, pss) in sorted(figures.items()))
            total_rss = sum(rss for rss, _ in figures.values()) // 1024
            total_pss = sum(pss for _, pss in figures.values()) // 1024
            lines.append(f"memory {label:6}: RSS/PSS MiB total {total_rss}/{total_pss} ({parts})")
        return lines

    # 2. Keystroke to rows ------------------------------------------------------
    def keystroke(self, query: str = "config") -> list[str]:
        """Last key press to the first rows drawn, and where that time goes, bracketed by the search's
        own log lines: the 300 ms delay and the way to the search, the file-name pass, and from the
        name hits known to rows drawn. The rest beyond the delay and the name pass is (search called -
        last key - 300 ms) + (rows drawn - name hits known)."""
        corpus = Path(self.options.corpus)
        hits = search_hits(corpus, query)
        called, names_known, done = L.search_called(query, ""), L.NAME_PASS, L.search_done(hits)
        app = self.start("keystroke", home=corpus)
        totals, to_start, name_pass, names_to_rows, rests, answered = [], [], [], [], [], []
        try:
            app.wait_for_log(HOTKEY_READY)
            window = self.show(app)
            for _ in range(self.options.rounds):
                self.hide_and_show_empty(app, window)
                pressed, drawn, marks = self.type_until_rows(query, window, app=app,
                                                             log_lines=(called, names_known, done))
                totals.append((drawn - pressed) * 1000)
                to_start.append((marks[called] - pressed - DEBOUNCE_S) * 1000)
                name_pass.append((marks[names_known] - marks[called]) * 1000)
                names_to_rows.append((drawn - marks[names_known]) * 1000)
                rests.append(to_start[-1] + names_to_rows[-1])
                answered.append((marks[done] - pressed) * 1000)
        finally:
            app.stop()
        return [f"keystroke to rows '{query}' ({hits} hits): total ms             {median_and_range(totals)}",
                f"  rest beyond the 300 ms delay and the name pass, ms  {median_and_range(rests)}",
                f"    of which last key + 300 ms to search called, ms  {median_and_range(to_start)}",
                f"    of which name hits known to rows drawn, ms       {median_and_range(names_to_rows)}",
                f"  the file-name pass in the app, ms                   {median_and_range(name_pass)}",
                f"  last key to the search done (all hits known), ms    {median_and_range(answered)}"]

    # 2b. Name rows as you type ---------------------------------------------------
    def show_indexed(self, app: AppProcess) -> int:
        """Shows the panel of a started app once its chord is armed, and waits for its name index."""
        app.wait_for_log(HOTKEY_READY)
        window = self.show(app)
        self.x.wait_for(lambda: any(line.startswith(L.prefix(L.INDEX_BUILT)) for line in app.log_messages()),
                        600, "the name index built")
        return window

    def typing(self, word: str = "config") -> list[str]:
        """A word typed at a steady pace, each key press to the name rows of the text then in the
        field painted: the first damage report after the press after which the strip across the
        first row's name crosses text and differs from what it showed before the press (the row's
        file, or the letters its name marks, change with every letter). A key whose rows are not
        painted before the next key is pressed counts as missed. The app starts on each corpus and
        waits for its name index before the first word; before that, rows come 300 ms after the
        last key, from the search."""
        lines = []
        corpora = [("100k", Path(self.options.corpus))]
        if self.options.corpus_30:
            corpora.append(("300k", Path(self.options.corpus_30)))
        codes = [self.x.display.keysym_to_keycode(XK.string_to_keysym(char)) for char in word]
        for label, home in corpora:
            app = self.start(f"typing-{label}", home=home)
            try:
                window = self.show_indexed(app)
                for pace in (0.150, 0.350):
                    latencies, missed = [], 0
                    for _ in range(self.options.typing_rounds):
                        self.hide_and_show_empty(app, window)
                        for code in codes:
                            before = self.x.channel_sums(window, *ROW_STRIP)
                            checked = len(self.x.damage)
                            pressed = self.x.tap(code)
                            painted = None
                            while painted is None and time.monotonic() < pressed + pace:
                                self.x.pump(0.002)
                                fresh = self.x.damage[checked:]
                                checked = len(self.x.damage)
                                if fresh and self.shows_text(window, ROW_STRIP) and \
                                        self.x.channel_sums(window, *ROW_STRIP) != before:
                                    painted = fresh[-1][0]
                            if painted is None:
                                missed += 1
                            else:
                                latencies.append((painted - pressed) * 1000)
                                self.x.pump(max(0.0, pressed + pace - time.monotonic()))
                        self.x.pump(1.5)  # the search after the last key, then quiet
                    keys = len(codes) * self.options.typing_rounds
                    figures = (f"median {statistics.median(latencies):.1f}, p90 {percentile(latencies, 90):.1f}, "
                               f"max {max(latencies):.1f} ms" if latencies else "none painted")
                    lines.append(f"typing '{word}' at {pace * 1000:.0f} ms a letter, {label}: key to its name rows "
                                 f"painted {figures}; {keys - missed} of {keys} keys painted before the next")
            finally:
                app.stop()
        return lines

    # 3c. What an answer costs the page -------------------------------------------
    def answers(self) -> list[str]:
        """The web process's memory around the answers to 'e' and 'config': resident before the
        search and 3 s after its spinner stopped, and its peak (VmHWM) before and after. Each query
        gets an app of its own on the corpus, its name index built first."""
        lines = []
        corpus = Path(self.options.corpus)
        for query in ("e", "config"):
            app = self.start(f"answer-{query}", home=corpus)
            try:
                window = self.show_indexed(app)
                self.x.pump(3)
                web = web_process(app.proc.pid)
                before = resident_and_peak_kib(web)
                seen = len(app.log_messages())
                pressed = self.x.type_text(query)
                called = L.search_called(query, "")

                def done() -> bool:
                    lines = app.log_messages()[seen:]
                    return called in lines and any(line.startswith(L.prefix(L.SEARCH_DONE))
                                                   for line in lines[lines.index(called):])
                self.x.wait_for(done, 180, f"the search for {query!r} done")
                self.spinner_stopped(pressed)
                self.x.pump(3)
                after = resident_and_peak_kib(web)
            finally:
                app.stop()
            lines.append(f"answer '{query}': web process RSS {before[0] // 1024} -> {after[0] // 1024} MiB, "
                         f"peak {before[1] // 1024} -> {after[1] // 1024} MiB")
        return lines

    # 4. A 200,000-record answer ----------------------------------------------------
    def big_answer(self) -> list[str]:
        if self.options.accelerated:
            return ["200,000 records: not measured in the accelerated mode, whose damage reports cannot "
                    "tell the spinner's frames from the others"]
        home = Path(self.options.big_corpus)
        make_big_corpus(home)
        app = self.start("big", home=home)
        try:
            app.wait_for_log(HOTKEY_READY)
            window = self.show(app)
            self.x.pump(3)
            before = tree_memory(app.proc.pid)
            damage_from = len(self.x.damage)
            done_line = L.search_done(BIG_RECORDS)
            pressed, drawn, marks = self.type_until_rows(BIG_QUERY, window, timeout=180, app=app,
                                                         log_lines=(done_line,))
            answered = marks[done_line]
            # The rows come with the answer's head; the rest of the list follows, and the spinner
            # turns until the page has all of it.
            taken_in = self.spinner_stopped(answered)
            frames = [at for at, *_ in self.x.damage[damage_from:] if pressed + DEBOUNCE_S <= at <= taken_in]
            waiting, _ = longest_gap([at for at in frames if at <= answered])
            taking_in, gap_end = longest_gap([answered] + [at for at in frames if at > answered])
            taking_in_at = (gap_end - answered) * 1000
            self.x.pump(3)
            loaded = tree_memory(app.proc.pid)
            self.hide_and_show_empty(app, window)
            self.x.pump(10)
            cleared = tree_memory(app.proc.pid)
            self.x.pump(20)
            cleared_later = tree_memory(app.proc.pid)
        finally:
            app.stop()
        mib = {label: "%d/%d" % (sum(r for r, _ in figures.values()) // 1024,
                                 sum(p for _, p in figures.values()) // 1024)
               for label, figures in (("before", before), ("loaded", loaded), ("cleared", cleared),
                                      ("later", cleared_later))}
        return [f"200,000 records: last key press to first rows drawn {(drawn - pressed) * 1000:.0f} ms, to the "
                f"search's last log line {(answered - pressed) * 1000:.0f} ms; whole answer taken in (spinner "
                f"stopped) {(taken_in - answered) * 1000:.0f} ms after that line",
                f"200,000 records: longest gap between frames while the search runs {waiting:.0f} ms, "
                f"while the answer is taken in {taking_in:.0f} ms (ending {taking_in_at:.0f} ms after that line)",
                f"200,000 records: RSS/PSS MiB of all processes before {mib['before']}, with the list "
                f"{mib['loaded']}, after Escape cleared it {mib['cleared']} (10 s), {mib['later']} (30 s)",
                "200,000 records: RSS MiB by process, before / with the list / 30 s after clearing: " + ", ".join(
                    f"{name} {before.get(name, (0, 0))[0] // 1024}/{loaded.get(name, (0, 0))[0] // 1024}/"
                    f"{cleared_later.get(name, (0, 0))[0] // 1024}" for name in sorted(loaded))]


def search_hits(home: Path, query: str) -> int:
    answer = subprocess.run([str(BUILD / "lintrove-search"), query], env=dict(os.environ, HOME=str(home)),
                            capture_output=True, check=True).stdout
    return answer.count(b'"path":')


def web_process(app_pid: int) -> int:
    """The page's web process among the app's descendants."""
    return next(pid for pid in descendants(app_pid) if command_name(pid).startswith("WebKitWebProc"))


def resident_and_peak_kib(pid: int) -> tuple[int, int]:
    status = Path(f"/proc/{pid}/status").read_text()
    return tuple(int(next(line.split()[1] for line in status.splitlines() if line.startswith(key)))
                 for key in ("VmRSS:", "VmHWM:"))


def percentile(values: list[float], share: int) -> float:
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, len(ordered) * share // 100)]


def in_icon_area(x: int, y: int, height: int) -> bool:
    """Damage confined to the bar's icon, where the spinner turns."""
    return y + height <= LIST_TOP and x < SPINNER_RIGHT


def longest_gap(times: list[float]) -> tuple[float, float]:
    """The longest gap between consecutive times, in ms, and the time it ended (NaN for fewer than two)."""
    return max((((b - a) * 1000, b) for a, b in zip(times, times[1:])), default=(float("nan"), float("nan")))


def make_big_corpus(home: Path):
    """200,000 empty files whose names hold the query: name hits only, no content to read."""
    marker = home / "MANIFEST.txt"
    if marker.exists():
        return
    for folder_index in range(BIG_RECORDS // 1000):
        folder = home / "Documents" / f"batch-{folder_index:03}"
        folder.mkdir(parents=True, exist_ok=True)
        for file_index in range(1000):
            (folder / f"{BIG_QUERY}-{folder_index:03}-{file_index:03}.txt").touch()
    (home / "Desktop").mkdir(exist_ok=True)
    (home / "Downloads").mkdir(exist_ok=True)
    marker.write_text(f"files_total={BIG_RECORDS}\n")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--corpus", required=True, help="home made by bench/corpus/make_corpus.py (10 units)")
    parser.add_argument("--big-corpus", type=Path,
                        default=Path(os.environ.get("XDG_CACHE_HOME", Path.home() / ".cache"))
                        / "lintrove-bench" / "answer-200k")
    parser.add_argument("--corpus-30", help="home of about 300,000 files (30 units), for the typing section")
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--typing-rounds", type=int, default=5)
    parser.add_argument("--startup-rounds", type=int, default=5)
    parser.add_argument("--accelerated", action="store_true",
                        help="leave WebKit's accelerated mode on (start-up, memory and keystroke)")
    parser.add_argument("--only", default="startup,memory,keystroke,big")
    parser.add_argument("--query", default="config", help="the keystroke benchmark's query")
    options = parser.parse_args()

    bench = Bench(options)
    sections = {"startup": bench.startup, "memory": bench.memory, "keystroke": lambda: bench.keystroke(options.query),
                "typing": lambda: bench.typing(options.query), "answers": bench.answers, "big": bench.big_answer}
    try:
        mode = "WebKit's default, accelerated mode" if options.accelerated else "non-composited"
        print(f"app bench, build {BUILD}, {mode}; medians (min-max)")
        for name in options.only.split(","):
            for line in sections[name]():
                print(line, flush=True)
    finally:
        bench.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
