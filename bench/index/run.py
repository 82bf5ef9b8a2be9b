#!/usr/bin/env python3
"""Searches with the name index against searches with the search tool's own file-name pass.

usage: run.py BUILD_DIR CORPUS_HOME [CORPUS_HOME ...] [--rounds N] [--queries Q ...]

Each CORPUS_HOME is a fake home made by bench/corpus/make_corpus.py. The test host of the index,
lintrove-index-probe, follows its Desktop, Documents and Downloads and runs the very search the app
runs, in two forms side by side: names from the index ("index"), and names from the tool's listing
as without an index ("tool"). Rounds alternate which form goes first. Reported per corpus:

- the index's build time, its memory (the name table's bytes per file) and the host's resident
  memory;
- per query, medians: the name hits known after the call, the whole answer, and the content pass
  alone (the tool run directly, output to /dev/null); the ratio whole answer / content pass;
- typing a query one letter at a time with a pause after each, every letter's search on its own
  thread: last key to the final answer, today's way (the tool lists names, older searches run on)
  against the index's (older searches stopped);
- the host's processor time while idle with the index watching;
- freshness: a file created is looked for at once by the next search, whose name hits the index
  gives only once it has taken in every change noticed before the call;
- stopping a listing under way (a second host, --stop-after seconds into its first listing): the
  time a quit takes to end the host, and a folder change to a small folder to its index built.

Every wait has a deadline; a host that stops answering ends the run with an error.
"""
from __future__ import annotations

import argparse
import json
import os
import re
import selectors
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
import log_lines as L  # noqa: E402

QUERIES = ["config", "README", "e"]
EXCLUDE = ["--glob", "!**/node_modules"]
ANSWER_TIMEOUT = 300.0
BUILD_TIMEOUT = 900.0


class Probe:
    """lintrove-index-probe on a home's three folders; its log goes to a file."""

    def __init__(self, build: Path, folders: list[str]):
        self.log_file = tempfile.NamedTemporaryFile("w+", prefix="index-probe-", suffix=".log")
        self.proc = subprocess.Popen([str(build / "lintrove-index-probe"), *folders], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=self.log_file, start_new_session=True)
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.proc.stdout, selectors.EVENT_READ)

    def log(self) -> str:
        return Path(self.log_file.name).read_text(errors="replace")

    def wait_for_log(self, pattern: re.Pattern, timeout: float) -> re.Match:
        """The first line of the log that the pattern matches, once there is one."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = next(filter(None, map(pattern.match, self.log().splitlines())), None)
            if found:
                return found
            if self.proc.poll() is not None:
                raise RuntimeError("the index host ended")
            time.sleep(0.1)
        raise TimeoutError(f"no {pattern!r} in the index host's log within {timeout} s")

    def ask(self, command: str, timeout: float = ANSWER_TIMEOUT) -> dict:
        self.proc.stdin.write(command.encode() + b"\n")
        self.proc.stdin.flush()
        if not self.selector.select(timeout):
            raise TimeoutError(f"no answer to {command!r} within {timeout} s")
        return json.loads(self.proc.stdout.readline())

    def cpu_seconds(self) -> float:
        fields = Path(f"/proc/{self.proc.pid}/stat").read_text().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def rss_mib(self) -> float:
        for line in Path(f"/proc/{self.proc.pid}/status").read_text().splitlines():
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
        return 0.0

    def send(self, command: str):
        self.proc.stdin.write(command.encode() + b"\n")
        self.proc.stdin.flush()

    def stop(self):
        self.proc.stdin.close()
        try:
            self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait(timeout=30)
        self.log_file.close()


def content_pass_ms(rg: Path, query: str, folders: list[str]) -> float:
    command = [str(rg), "--ignore-case", "--fixed-strings", "--regexp", query, *EXCLUDE, "--no-heading",
               "--line-number", "--column", "--byte-offset", "--max-count", "1", "--max-columns", "512",
               "--max-columns-preview", "--null", "--", *folders]
    start = time.perf_counter()
    subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=ANSWER_TIMEOUT)
    return (time.perf_counter() - start) * 1000


def median(values) -> float:
    return statistics.median(values) if values else float("nan")


def bench_corpus(build: Path, home: Path, args) -> list[str]:
    folders = [str(home / name) for name in ("Desktop", "Documents", "Downloads")]
    rg = build / "binary" / "rg"
    lines = [f"### {home.name}"]
    probe = Probe(build, folders)
    try:
        built = probe.wait_for_log(L.pattern(L.INDEX_BUILT), BUILD_TIMEOUT)
        files, build_ms = int(built.group(1)), int(built.group(2))
        stats = probe.ask("stats")
        lines.append(f"index: {files} files built in {build_ms} ms; name table {stats['memoryBytes'] / 2**20:.1f} MiB "
                     f"= {stats['memoryBytes'] / max(files, 1):.1f} bytes/file; {stats['folders']} folders, "
                     f"{stats['watchedFolders']} watched; host RSS {probe.rss_mib():.0f} MiB")

        # The corpus's pages are cached before anything is timed.
        probe.ask("search-tool zzqx-warm-up")
        for query in args.queries:
            index, tool, content = [], [], []
            for round_ in range(args.rounds):
                forms = ["index", "tool"] if round_ % 2 == 0 else ["tool", "index"]
                for form in forms:
                    answer = probe.ask(("search " if form == "index" else "search-tool ") + query)
                    (index if form == "index" else tool).append(answer)
                content.append(content_pass_ms(rg, query, folders))
            hits = index[0]["records"]
            same = all(a["records"] == hits for a in index + tool)
            whole = median(a["total"] for a in index)
            alone = median(content)
            lines.append(
                f"'{query}' ({hits} records{'' if same else ', COUNTS DIFFER'}, {index[0]['nameHits']} name hits): "
                f"name hits known index {median(a['names'] for a in index):.1f} ms / tool "
                f"{median(a['names'] for a in tool):.0f} ms; whole answer index {whole:.0f} ms / tool "
                f"{median(a['total'] for a in tool):.0f} ms; content pass alone {alone:.0f} ms; "
                f"whole (index) / content alone {whole / alone:.3f}")

        for text in args.typed:
            today, now = [], []
            for _ in range(args.typing_rounds):
                today.append(probe.ask(f"type tool keep {args.pause} {text}")["lastKeyToAnswer"])
                now.append(probe.ask(f"type index stop {args.pause} {text}")["lastKeyToAnswer"])
            lines.append(f"typing '{text}', {args.pause} ms after each letter, last key to final answer: "
                         f"today {median(today):.0f} ms, index + older searches stopped {median(now):.0f} ms "
                         f"({args.typing_rounds} rounds)")

        time.sleep(2)
        before = probe.cpu_seconds()
        time.sleep(args.idle)
        used = probe.cpu_seconds() - before
        lines.append(f"idle with the index watching: {used * 1000:.0f} ms of processor time in {args.idle} s "
                     f"({100 * used / args.idle:.3f}% of a core)")

        found, latencies = 0, []
        fresh_folder = home / "Documents"
        for n in range(args.fresh):
            name = f"fresh-{os.getpid()}-{n}-qzxv.txt"
            (fresh_folder / name).write_text("fresh\n")
            answer = probe.ask(f"search {name}")
            latencies.append(answer["names"])
            found += answer["nameHits"] == 1
            (fresh_folder / name).unlink()
            time.sleep(0.2)
        lines.append(f"freshness: a file created and searched for at once found {found} of {args.fresh} times; "
                     f"its name hit known {median(latencies):.1f} ms after the call (median)")
        relisted = probe.log().count(L.prefix(L.INDEX_RELISTED))
        fell_back = probe.log().count(L.prefix(L.INDEX_FELL_BACK))
        lines.append(f"log: {relisted} re-listings, {fell_back} fall-backs")
    finally:
        probe.stop()
    return lines


def bench_stops(build: Path, home: Path, args) -> list[str]:
    """A quit, and a folder change, while the index lists the corpus."""
    folders = [str(home / name) for name in ("Desktop", "Documents", "Downloads")]
    built = L.pattern(L.INDEX_BUILT)
    quits, changes = [], []
    with tempfile.TemporaryDirectory(prefix="index-small-") as small:
        for name in ("a.txt", "b.txt", "c.txt"):
            Path(small, name).write_text("x\n")
        for _ in range(args.stop_rounds):
            probe = Probe(build, folders)
            time.sleep(args.stop_after)
            if any(map(built.match, probe.log().splitlines())):
                raise RuntimeError("the listing ended before it could be stopped: raise --stop-after")
            start = time.monotonic()
            probe.proc.stdin.close()
            probe.proc.wait(timeout=ANSWER_TIMEOUT)
            quits.append(time.monotonic() - start)
            probe.log_file.close()

            probe = Probe(build, folders)
            try:
                time.sleep(args.stop_after)
                start = time.monotonic()
                probe.send("follow " + small)
                match = probe.wait_for_log(built, BUILD_TIMEOUT)
                changes.append(time.monotonic() - start)
                if int(match.group(1)) != 3:
                    raise RuntimeError(f"the first index built holds {match.group(1)} files, not the small folder's 3")
            finally:
                probe.stop()
    return [f"{args.stop_after} s into the first listing: quit to the host's end {median(quits) * 1000:.0f} ms "
            f"(max {max(quits) * 1000:.0f}); folder change to the new folder's index built "
            f"{median(changes) * 1000:.0f} ms (max {max(changes) * 1000:.0f}; {args.stop_rounds} rounds)"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("corpus_homes", nargs="+")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--queries", nargs="+", default=QUERIES)
    parser.add_argument("--typed", nargs="*", default=["config"])
    parser.add_argument("--pause", type=int, default=350)
    parser.add_argument("--typing-rounds", type=int, default=3)
    parser.add_argument("--idle", type=int, default=20)
    parser.add_argument("--fresh", type=int, default=5)
    parser.add_argument("--stop-after", type=float, default=1.0)
    parser.add_argument("--stop-rounds", type=int, default=3)
    args = parser.parse_args()

    build = Path(args.build_dir).resolve()
    print(f"nproc {os.cpu_count()}; load at start {Path('/proc/loadavg').read_text().split()[:3]}")
    for home in args.corpus_homes:
        for line in bench_corpus(build, Path(home).resolve(), args):
            print(line, flush=True)
        for line in bench_stops(build, Path(home).resolve(), args):
            print(line, flush=True)
    print(f"load at end {Path('/proc/loadavg').read_text().split()[:3]}")


if __name__ == "__main__":
    sys.exit(main())
