#!/usr/bin/env python3
"""Content hits from the content index against ripgrep's content pass, side by side in one run.

usage: run.py BUILD_DIR [CORPUS_HOME ...] [--real] [--rounds N] [--queries Q ...]

Each CORPUS_HOME is a fake home made by bench/corpus/make_corpus.py; --real also copies a real
tree of this machine (/usr/include and /usr/share/doc) into a temporary home's Documents. The
test host of the indexes, lintrove-index-probe, follows the home's Desktop, Documents and
Downloads with both indexes, and runs the very search the app runs in three forms: both indexes
("index"), the name index with ripgrep's content pass over the folders ("ripgrep pass", the app
without a content index), and ripgrep's own listing and pass ("no index"). Rounds alternate the
forms. Reported per tree:

- building: the name index's and the content index's build times, the files and text indexed,
  the index's size on disk and the host's memory, both as a share of the text; one ripgrep
  content pass over the same tree (pages cached, as for the build) and the ratio between them;
  the processor time the build took and the load average meanwhile;
- per query, medians: the content pass (index: candidates and ripgrep over them; else ripgrep
  over the folders), the whole answer, the candidates read, and whether the records of the
  indexed search equal those of ripgrep's pass exactly;
- freshness: a file written (new, then appended to) and searched for at once by its text;
- the host's processor time while idle with nothing changing;
- a restart with the index on disk: process start to the index loaded, to the name index built,
  and to the first content answer served from the content index.

Every wait has a deadline; a host that stops answering ends the run with an error.
"""
from __future__ import annotations

import argparse
import json
import os
import re
import selectors
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
import log_lines as L  # noqa: E402

QUERIES = ["config", "README", "main.c", "zzqx", "größe"]
EXCLUDE = ["--glob", "!**/node_modules"]
ANSWER_TIMEOUT = 300.0
BUILD_TIMEOUT = 3600.0
REAL_SOURCES = ["/usr/include", "/usr/share/doc"]


class Probe:
    """lintrove-index-probe on a home's three folders with a content index in `cache`; its log
    goes to a file."""

    def __init__(self, build: Path, folders: list[str], cache: Path):
        self.started = time.monotonic()
        self.log_file = tempfile.NamedTemporaryFile("w+", prefix="content-probe-", suffix=".log")
        self.proc = subprocess.Popen([str(build / "lintrove-index-probe"), "--content", str(cache), *folders],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.log_file,
                                     start_new_session=True)
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.proc.stdout, selectors.EVENT_READ)

    def lines(self) -> list[str]:
        return Path(self.log_file.name).read_text(errors="replace").splitlines()

    def wait_for(self, form: str, timeout: float, count: int = 1) -> tuple[tuple[str, ...], float]:
        """The values of the count-th line of this form, and the seconds from the start to when
        it was seen (to within the 20 ms this looks)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = [values for values in (L.values_of(form, line) for line in self.lines()) if values]
            if len(found) >= count:
                return found[count - 1], time.monotonic() - self.started
            if self.proc.poll() is not None:
                raise RuntimeError("the index host ended")
            time.sleep(0.02)
        raise TimeoutError(f"no {form!r} in the index host's log within {timeout} s")

    def count(self, form: str) -> int:
        return sum(1 for line in self.lines() if L.values_of(form, line))

    def ask(self, command: str, timeout: float = ANSWER_TIMEOUT) -> str:
        self.proc.stdin.write(command.encode() + b"\n")
        self.proc.stdin.flush()
        if not self.selector.select(timeout):
            raise TimeoutError(f"no answer to {command!r} within {timeout} s")
        return self.proc.stdout.readline().decode()

    def search(self, form: str, query: str) -> dict:
        """A timed search; with the index, the candidates it read (None: it did not serve)."""
        served = self.count(L.CONTENTS_FROM_INDEX)
        answer = json.loads(self.ask(f"{form} {query}"))
        lines = [values for values in (L.values_of(L.CONTENTS_FROM_INDEX, line) for line in self.lines())
                 if values]
        answer["candidates"] = int(lines[-1][0]) if len(lines) > served else None
        return answer

    def records(self, source: str, query: str) -> list:
        return sorted(map(json.dumps, json.loads(self.ask(f"answer {source} {query}"))["records"]))

    def cpu_seconds(self) -> float:
        fields = Path(f"/proc/{self.proc.pid}/stat").read_text().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def memory_mib(self) -> dict[str, float]:
        status = {}
        for line in Path(f"/proc/{self.proc.pid}/status").read_text().splitlines():
            key, _, value = line.partition(":")
            if key in ("VmRSS", "RssAnon", "RssFile"):
                status[key] = int(value.split()[0]) / 1024
        return status

    def stop(self):
        self.proc.stdin.close()
        try:
            self.proc.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait(timeout=30)
        self.log_file.close()


def content_pass_ms(rg: Path, query: str, folders: list[str]) -> float:
    """ripgrep's content pass as the search runs it, its output thrown away."""
    command = [str(rg), "--regexp", query, *EXCLUDE, "--no-heading", "--line-number", "--max-count", "1",
               "--max-columns", "120", "-i", "--null", "--", *folders]
    start = time.perf_counter()
    subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=ANSWER_TIMEOUT)
    return (time.perf_counter() - start) * 1000


def median(values) -> float:
    values = [value for value in values if value is not None]
    return statistics.median(values) if values else float("nan")


def loadavg() -> str:
    return " ".join(Path("/proc/loadavg").read_text().split()[:3])


class Report(list):
    """Lines printed as they come, so a run that fails later still shows what it measured."""

    def append(self, line: str):
        print(line, flush=True)
        super().append(line)


def settle(probe: Probe, timeout: float = 120.0):
    """Waits until the host used no processor time for two seconds: the changes are taken in."""
    deadline = time.monotonic() + timeout
    before = probe.cpu_seconds()
    while time.monotonic() < deadline:
        time.sleep(2)
        now = probe.cpu_seconds()
        if now == before:
            return
        before = now
    raise TimeoutError(f"the index host still busy after {timeout} s")


def bench_tree(build: Path, home: Path, name: str, args) -> list[str]:
    folders = [str(home / folder) for folder in ("Desktop", "Documents", "Downloads")]
    folders = [folder for folder in folders if Path(folder).is_dir()]
    rg = build / "binary" / "rg"
    lines = Report()
    lines.append(f"### {name}")
    cache = Path(tempfile.mkdtemp(prefix="content-index-"))
    try:
        # The tree's pages are cached before anything is timed, for the build as for the pass.
        content_pass_ms(rg, "zzqx-warm-up", folders)
        rg_pass = median(content_pass_ms(rg, "zzqx", folders) for _ in range(3))

        load_before = loadavg()
        probe = Probe(build, folders, cache)
        try:
            names_built, names_at = probe.wait_for(L.INDEX_BUILT, BUILD_TIMEOUT)
            files = names_built[0]
            cpu_at_names = probe.cpu_seconds()
            built, built_at = probe.wait_for(L.CONTENT_INDEX_BUILT, BUILD_TIMEOUT)
            build_cpu = probe.cpu_seconds() - cpu_at_names
            load_during = loadavg()
            probe.wait_for(L.CONTENT_INDEX_READY, BUILD_TIMEOUT)
            indexed, unindexed, text, build_ms, disk = built
            text_mib, disk_mib = float(text.split()[0]), float(disk.split()[0])
            memory = probe.memory_mib()
            bound = [line for line in probe.lines() if L.values_of(L.CONTENT_INDEX_BOUND, line)]
            lines.append(
                f"name index: {files} files in {names_at:.1f} s; content index: {indexed} files "
                f"({unindexed} not indexed), {text_mib:.0f} MiB of text, built in {int(build_ms) / 1000:.1f} s "
                f"(ready {built_at:.1f} s after start); ripgrep's content pass over the tree {rg_pass:.0f} ms, "
                f"build / pass {int(build_ms) / rg_pass:.1f}")
            lines.append(
                f"index on disk {disk_mib:.0f} MiB = {100 * disk_mib / max(text_mib, 1):.1f}% of the text; host "
                f"RSS {memory['VmRSS']:.0f} MiB (anonymous {memory['RssAnon']:.0f}, file pages "
                f"{memory['RssFile']:.0f}) = {100 * memory['VmRSS'] / max(text_mib, 1):.1f}% of the text")
            lines.append(
                f"building: {build_cpu:.1f} s of processor time in {int(build_ms) / 1000:.1f} s "
                f"({build_cpu / max(int(build_ms) / 1000, 0.001):.2f} cores, at idle priority); load average "
                f"{load_before} before, {load_during} at its end" + (f"; {bound[0]}" if bound else ""))

            for query in args.queries:
                results = {"search": [], "search-names": [], "search-tool": []}
                for round_ in range(args.rounds):
                    forms = list(results)
                    for form in forms[round_ % 3:] + forms[:round_ % 3]:
                        results[form].append(probe.search(form, query))
                exact = probe.records("index", query) == probe.records("tool", query)
                index, rg_form, tool = results["search"], results["search-names"], results["search-tool"]
                candidates = [answer["candidates"] for answer in index]
                served = sum(count is not None for count in candidates)
                lines.append(
                    f"'{query}' ({index[0]['records']} records, {'equal' if exact else 'RECORDS DIFFER'}): "
                    f"content pass index {median(a['contents'] for a in index):.1f} ms / ripgrep pass "
                    f"{median(a['contents'] for a in rg_form):.0f} ms; whole answer index "
                    f"{median(a['total'] for a in index):.1f} ms / ripgrep pass "
                    f"{median(a['total'] for a in rg_form):.0f} ms / no index {median(a['total'] for a in tool):.0f} ms; "
                    f"served by the index {served} of {len(index)}, "
                    f"candidates {median(candidates):.0f}")

            fresh_folder = Path(folders[0])
            found, contents = 0, []
            for n in range(args.fresh):
                token = f"qzxfresh{os.getpid()}n{n}"
                path = fresh_folder / f"fresh-{token}.txt"
                path.write_text(f"a new file with {token}\n")
                first = probe.search("search", token + "new")
                found += first["records"] == 0  # the token with "new" is in no file
                answer = probe.search("search", token)
                contents.append(answer["contents"])
                found += answer["records"] == 1
                with path.open("a") as appended:
                    appended.write(f"appended {token}tail\n")
                found += probe.search("search", token + "tail")["records"] == 1
                path.unlink()
                found += probe.search("search", token)["records"] == 0
            lines.append(f"freshness: {found} of {4 * args.fresh} searches right after a write, an append and a "
                         f"removal gave the written state; content pass {median(contents):.1f} ms (median)")

            settle(probe)
            before = probe.cpu_seconds()
            time.sleep(args.idle)
            used = probe.cpu_seconds() - before
            lines.append(f"idle with both indexes watching: {used * 1000:.0f} ms of processor time in {args.idle} s")
        finally:
            probe.stop()

        restarted = Probe(build, folders, cache)
        try:
            _, loaded_at = restarted.wait_for(L.CONTENT_INDEX_LOADED, BUILD_TIMEOUT)
            _, names_at = restarted.wait_for(L.INDEX_BUILT, BUILD_TIMEOUT)
            _, ready_at = restarted.wait_for(L.CONTENT_INDEX_READY, BUILD_TIMEOUT)
            first = restarted.search("search", args.queries[0])
            served_at = time.monotonic() - restarted.started
            lines.append(
                f"restart with the index on disk: loaded and checked {loaded_at:.2f} s, name index built "
                f"{names_at:.2f} s, every file checked against the index {ready_at:.2f} s, first content answer "
                f"from it {served_at:.2f} s after the start "
                f"({'served by the index' if first['candidates'] is not None else 'NOT served by the index'}); "
                f"built again: {restarted.count(L.CONTENT_INDEX_BUILDING) > 0}")
        finally:
            restarted.stop()
    finally:
        shutil.rmtree(cache, ignore_errors=True)
    return lines


def real_home(scratch: Path) -> Path:
    home = scratch / "real-home"
    for source in REAL_SOURCES:
        if Path(source).is_dir():
            shutil.copytree(source, home / "Documents" / Path(source).name, symlinks=True,
                            ignore_dangling_symlinks=True)
    return home


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("corpus_homes", nargs="*")
    parser.add_argument("--real", action="store_true", help="also a copy of " + " and ".join(REAL_SOURCES))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--queries", nargs="+", default=QUERIES)
    parser.add_argument("--idle", type=int, default=20)
    parser.add_argument("--fresh", type=int, default=3)
    args = parser.parse_args()

    build = Path(args.build_dir).resolve()
    print(f"nproc {os.cpu_count()}; load at start {loadavg()}", flush=True)
    trees = [(Path(home).resolve(), Path(home).name) for home in args.corpus_homes]
    with tempfile.TemporaryDirectory(prefix="content-bench-") as scratch:
        if args.real:
            trees.append((real_home(Path(scratch)), "a copy of " + " and ".join(REAL_SOURCES)))
        for home, name in trees:
            bench_tree(build, home, name, args)
    print(f"load at end {loadavg()}")


if __name__ == "__main__":
    sys.exit(main())
