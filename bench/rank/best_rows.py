#!/usr/bin/env python3
"""The name rows a search shows, and how long the index takes to pick them, builds side by side.

usage: best_rows.py CORPUS_HOME [CORPUS_HOME ...] --build LABEL=BUILD_DIR [--build ...]
                    [--queries e config] [--rounds 5]

Each build's lintrove-index-probe follows a home's Desktop, Documents and Downloads (one build at a
time, so they do not share the cores), and once its index is built, each round times per query:

- "search": a whole search with its names from the index; reported is its call to the moment its
  name hits were known, which is what the page's first rows wait for. Before the ranking, that was
  every name hit as a path, in the listing's order; now it is the best 50 and the count of the rest;
- "names": the as-you-type rows (the best 50 and the count), where the build knows the command:
  the wall time of each call, and the host's processor time over all of them (read from /proc, so
  it holds on a machine busy with other work, where the wall time does not).

Medians over the rounds; every wait has a deadline.
"""
from __future__ import annotations

import argparse
import os
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "index"))
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
import log_lines as L  # noqa: E402
from run import BUILD_TIMEOUT, Probe, median  # noqa: E402

# The as-you-type calls are cheap: more of them make the processor time's 10 ms ticks fine enough.
NAMES_ROUNDS = 20
# A build that does not know a command answers nothing at all.
UNKNOWN_COMMAND_WAIT = 20.0


def bench_build(build: Path, home: Path, queries: list[str], rounds: int) -> dict[str, dict]:
    folders = [str(home / name) for name in ("Desktop", "Documents", "Downloads")]
    probe = Probe(build, folders)
    try:
        probe.wait_for_log(L.pattern(L.INDEX_BUILT), BUILD_TIMEOUT)
        probe.ask("search-tool zzqx-warm-up")  # the corpus's pages cached before anything is timed
        try:
            probe.ask("names zzqx-warm-up", timeout=UNKNOWN_COMMAND_WAIT)
            as_you_type = True
        except TimeoutError:
            as_you_type = False
        found = {}
        for query in queries:
            searches, names = [], []
            for _ in range(rounds):
                searches.append(probe.ask(f"search {query}"))
            cpu_before = probe.cpu_seconds()
            if as_you_type:
                for _ in range(NAMES_ROUNDS):
                    names.append(probe.ask(f"names {query}"))
            names_cpu = (probe.cpu_seconds() - cpu_before) * 1000 / NAMES_ROUNDS
            found[query] = {
                "nameHits": searches[0]["nameHits"],
                "known": median(s["names"] for s in searches),
                "spread": (min(s["names"] for s in searches), max(s["names"] for s in searches)),
                "names": median(n["ms"] for n in names) if names else None,
                "namesCpu": names_cpu,
                "count": names[0]["count"] if names else None,
            }
        return found
    finally:
        probe.stop()


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("corpus_homes", nargs="+", type=Path)
    parser.add_argument("--build", action="append", required=True, metavar="LABEL=BUILD_DIR")
    parser.add_argument("--queries", nargs="+", default=["e", "config"])
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    builds = [(label, Path(directory).resolve()) for label, directory in (b.split("=", 1) for b in args.build)]

    print(f"nproc {os.cpu_count()}; load at start {Path('/proc/loadavg').read_text().split()[:3]}; "
          f"{args.rounds} rounds, medians (min-max)")
    print("| corpus | query | build | name hits | search: name hits known, ms | as-you-type rows: wall, processor ms |")
    print("|---|---|---|---|---|---|")
    for home in args.corpus_homes:
        for label, build in builds:
            found = bench_build(build, home.resolve(), args.queries, args.rounds)
            for query, figures in found.items():
                low, high = figures["spread"]
                names = "-" if figures["names"] is None else (f"{figures['names']:.1f}, processor {figures['namesCpu']:.1f} "
                                                              f"(count {figures['count']:,})")
                print(f"| {home.name} | '{query}' | {label} | {figures['nameHits']:,} | {figures['known']:.1f} "
                      f"({low:.1f}-{high:.1f}) | {names} |", flush=True)
    print(f"load at end {Path('/proc/loadavg').read_text().split()[:3]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
