#!/usr/bin/env python3
"""Known-item search: where the file a user looks for lands among the name hits.

usage: known_item.py BUILD_DIR [--work DIR] [--sources DIR ...] [--picks N] [--recent N] [--seed N]
                     [--explain N]

A real tree nobody here wrote is copied from this machine (by default the system's shared data,
its headers and Python's library) into the Documents folder of a fake home, timestamps kept. Then,
as a user's home would have, some files are made recent: a share of all files modified in the last
week at random moments, and some used (opened from Lintrove, or by another program, so in the
desktop's recently-used list) in the last month.

Three sets of wanted files are drawn: at random among all files, among files the user used in the
last week (the benchmark sets their use, half through Lintrove's own use history and half through
the desktop's list), and among files modified in the last week. For each, three queries as a user
types them: the whole name, the name without its extension, and its first five letters.
Reported for each set and query: the share whose file is the first row, in the first 10, and
beyond row 50 (out of reach), for

- today: the name hits in the order of ripgrep's listing (the order before ranking), and
- ranked: the panel's rows as you type, from lintrove-index-probe's name index ("names" command),
  which reads the use history and the recently-used list as the app does.

The hits are checked to be the same files both ways (same count). Every wait has a deadline.
"""
from __future__ import annotations

import argparse
import json
import os
import random
import selectors
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path
from urllib.parse import quote

SOURCES = ["/usr/share", "/usr/include", "/usr/lib/python3.11"]
ROWS = 50
ANSWER_TIMEOUT = 120.0
BUILD_TIMEOUT = 900.0
DAY = 24 * 3600


def copy_tree(sources: list[str], documents: Path):
    """The sources below Documents, each under its own name; copied once per work folder, and its
    modification times those of the sources again at every run, so no run inherits the recency
    that an earlier one made."""
    stamp = documents / ".copied"
    if stamp.exists() and stamp.read_text() == json.dumps(sources):
        for source in sources:
            target = documents / source.strip("/").replace("/", "-")
            subprocess.run(["cp", "-r", "--attributes-only", "--no-dereference", "--preserve=timestamps",
                            "--no-target-directory", source, str(target)], stderr=subprocess.DEVNULL, check=False)
        return
    if documents.exists():
        shutil.rmtree(documents)
    documents.mkdir(parents=True)
    for source in sources:
        target = documents / source.strip("/").replace("/", "-")
        # Links stay links; files the user may not read are left behind, as a user's copy would.
        subprocess.run(["cp", "-a", "--no-preserve=ownership", source, str(target)],
                       stderr=subprocess.DEVNULL, check=False)
    stamp.write_text(json.dumps(sources))


def listing(rg: Path, folders: list[Path]) -> list[str]:
    """The files the app searches, in ripgrep's own order."""
    done = subprocess.run([str(rg), "--files", "--null", "--glob", "!**/node_modules", "--",
                           *map(str, folders)], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          timeout=ANSWER_TIMEOUT)
    return [path for path in done.stdout.decode("utf-8", "surrogateescape").split("\0") if path]


def queries_for(path: str) -> dict[str, str]:
    name = os.path.basename(path)
    stem = name[: name.rfind(".")] if name.rfind(".") > 0 else name
    return {"whole name": name, "without extension": stem, "first five letters": name[:5]}


def xbel(uses: list[tuple[str, float]]) -> str:
    """A recently-used list in the desktop's format."""
    def stamp(moment: float) -> str:
        return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(moment))
    entries = "".join(
        f'  <bookmark href="file://{quote(path)}" added="{stamp(at)}" modified="{stamp(at)}" visited="{stamp(at)}">\n'
        '    <info><metadata owner="http://freedesktop.org">'
        '<mime:mime-type type="application/octet-stream"/><bookmark:applications>'
        f'<bookmark:application name="editor" exec="&apos;editor %u&apos;" modified="{stamp(at)}" count="1"/>'
        '</bookmark:applications></metadata></info>\n  </bookmark>\n'
        for path, at in uses)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<xbel version="1.0"\n'
            '      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"\n'
            '      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">\n'
            f'{entries}</xbel>\n')


def history(uses: list[tuple[str, float]]) -> str:
    """Lintrove's own use history, newest first."""
    lines = [f"{int(at)} file://{quote(path, safe='/-._~')}" for path, at in sorted(uses, key=lambda u: -u[1])]
    return "lintrove-uses 1\n" + "".join(line + "\n" for line in lines)


class Probe:
    def __init__(self, build: Path, folders: list[Path], env: dict):
        self.log = tempfile.TemporaryFile("w+")
        self.proc = subprocess.Popen([str(build / "lintrove-index-probe"), *map(str, folders)], env=env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.log,
                                     start_new_session=True)
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.proc.stdout, selectors.EVENT_READ)

    def ask(self, command: str) -> dict:
        self.proc.stdin.write(command.encode("utf-8", "surrogateescape") + b"\n")
        self.proc.stdin.flush()
        if not self.selector.select(ANSWER_TIMEOUT):
            raise TimeoutError(f"no answer to {command!r}")
        return json.loads(self.proc.stdout.readline())

    def names(self, query: str) -> dict:
        deadline = time.monotonic() + BUILD_TIMEOUT
        while True:
            answer = self.ask(f"names {query}")
            if answer["count"] is not None:
                return answer
            if time.monotonic() > deadline:
                raise TimeoutError("the index was not built")
            time.sleep(0.2)

    def stop(self):
        self.proc.stdin.close()
        try:
            self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def describe(path: str, uses: dict[str, float]) -> str:
    """A path with how long ago it was modified and used, in days."""
    now = time.time()
    used = f", used {(now - uses[path]) / DAY:.1f} d ago" if path in uses else ""
    return f"{path} (modified {(now - os.lstat(path).st_mtime) / DAY:.1f} d ago{used})"


def place(path: str, ordered: list[str]) -> int | None:
    """The 0-based row of `path`, or None beyond the rows shown."""
    try:
        row = ordered.index(path)
    except ValueError:
        return None
    return row if row < ROWS else None


def shares(rows: list[int | None]) -> str:
    n = len(rows)
    first = sum(r == 0 for r in rows)
    top10 = sum(r is not None and r < 10 for r in rows)
    beyond = sum(r is None for r in rows)
    return f"{100 * first / n:3.0f}% | {100 * top10 / n:3.0f}% | {100 * beyond / n:3.0f}%"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("--work", default=str(Path.home() / ".cache" / "lintrove-bench" / "known-item"))
    parser.add_argument("--sources", nargs="+", default=SOURCES)
    parser.add_argument("--picks", type=int, default=300)
    parser.add_argument("--recent", type=int, default=150,
                        help="picks used (two in three) or modified (one in three) in the last week")
    parser.add_argument("--modified-share", type=float, default=0.02,
                        help="share of all files modified in the last week")
    parser.add_argument("--used", type=int, default=200, help="files used in the last month")
    parser.add_argument("--seed", type=int, default=26)
    parser.add_argument("--explain", type=int, default=0,
                        help="show this many ranked misses (not first) of each row, with the rows above them")
    args = parser.parse_args()

    build = Path(args.build_dir).resolve()
    work = Path(args.work)
    home = work / "home"
    documents = home / "Documents"
    copy_tree(args.sources, documents)
    folders = [home / "Desktop", documents, home / "Downloads"]
    for folder in folders:
        folder.mkdir(parents=True, exist_ok=True)
    files = listing(build / "binary" / "rg", folders)
    chooser = random.Random(args.seed)
    now = time.time()

    # The home's own recency: files modified and used lately, whatever is looked for.
    for path in chooser.sample(files, int(len(files) * args.modified_share)):
        at = now - chooser.uniform(0, 7 * DAY)
        os.utime(path, (at, at))
    used = [(path, now - chooser.uniform(0, 30 * DAY)) for path in chooser.sample(files, args.used)]

    randoms = chooser.sample(files, args.picks)
    recents = chooser.sample(files, args.recent)
    used_lately, modified_lately = [], []
    for index, path in enumerate(recents):
        at = now - chooser.uniform(0, 7 * DAY)
        if index % 3 == 2:
            os.utime(path, (at, at))
            modified_lately.append(path)
        else:
            used.append((path, at))
            used_lately.append(path)
    # A file drawn twice keeps its latest use: the desktop's list names a file once (GLib refuses
    # the whole list otherwise).
    latest: dict[str, float] = {}
    for path, at in used:
        latest[path] = max(at, latest.get(path, at))
    used = sorted(latest.items())
    lintrove_uses = [use for i, use in enumerate(used) if i % 2 == 0]
    desktop_uses = [use for i, use in enumerate(used) if i % 2 == 1]

    state, data = work / "state", work / "data"
    for folder in (state / "lintrove", data):
        folder.mkdir(parents=True, exist_ok=True)
    (state / "lintrove" / "uses").write_text(history(lintrove_uses))
    (data / "recently-used.xbel").write_text(xbel(desktop_uses))
    env = {**os.environ, "HOME": str(home), "XDG_STATE_HOME": str(state), "XDG_DATA_HOME": str(data)}

    lowered_names = [(path, os.path.basename(path).lower()) for path in files]
    uses = dict(used)
    probe = Probe(build, folders, env)
    table = [f"{len(files)} files ({', '.join(args.sources)}); {args.modified_share:.0%} modified in the last week, "
             f"{args.used} used in the last month; {args.picks} random picks, {len(used_lately)} picks used and "
             f"{len(modified_lately)} modified in the last week; seed {args.seed}",
             "", "| wanted files | query | today: first / top 10 / beyond 50 | ranked: first / top 10 / beyond 50 |",
             "|---|---|---|---|"]
    mismatches = 0
    timings = []
    try:
        for label, picks in (("random", randoms), ("used in the last week", used_lately),
                             ("modified in the last week", modified_lately)):
            for kind in ("whole name", "without extension", "first five letters"):
                today, ranked, misses = [], [], []
                for path in picks:
                    query = queries_for(path)[kind]
                    lowered = query.lower()
                    hits = [p for p, name in lowered_names if lowered in name]
                    answer = probe.names(query)
                    timings.append(answer["ms"])
                    mismatches += answer["count"] != len(hits)
                    today.append(place(path, hits))
                    ranked.append(place(path, answer["paths"]))
                    if ranked[-1] != 0 and len(misses) < args.explain:
                        misses.append((query, path, ranked[-1], answer["paths"][:3]))
                table.append(f"| {label} | {kind} | {shares(today)} | {shares(ranked)} |")
                print(table[-1], flush=True)
                for query, path, row, above in misses:
                    print(f"  {query!r}: {describe(path, uses)} at row {row}; above it:", flush=True)
                    for other in above:
                        print(f"    {describe(other, uses)}", flush=True)
    finally:
        probe.stop()
    table.append("")
    table.append(f"name rows from the index: median {sorted(timings)[len(timings) // 2]:.1f} ms a query; "
                 f"{mismatches} queries whose hit count differed from the listing's")
    print("\n".join(table))


if __name__ == "__main__":
    sys.exit(main())
