#!/usr/bin/env python3
"""Name hits of the query language from the name index: words, filters and folded accents.

usage: query_words.py BUILD_DIR CORPUS_HOME [--rounds N] [--queries Q ...]
                      [--base BUILD_DIR] [--base-queries Q ...]

lintrove-index-probe follows the three folders of CORPUS_HOME (made by bench/corpus/make_corpus.py)
and, once its index is built, answers the panel's as-you-type call (SearchNames: the ranked name hits
read from the index, no process started) for each query, --rounds times; reported per query: the
median and the slowest time of the call, and the count of name hits.

With --base, a second build (for instance of the commit before a change) answers --base-queries the
same way, alternating with this build round by round, so that the two scans are compared under the
same load: the folding of names costs the scan what it costs beside the base's scan.

Every wait has a deadline; a host that stops answering ends the run with an error.
"""
from __future__ import annotations

import argparse
import os
import statistics
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from run import BUILD_TIMEOUT, L, Probe  # noqa: E402

QUERIES = [
    # one word, as before
    "config", "e",
    # two and three words, any order
    "config json", "test py", "read me txt", "util test py",
    # filters, alone and with words
    "ext:pdf", "ext:py,txt", "type:image", "modified:year", "size:>1M", "ext:py modified:year",
    "in:doc config", "config -json",
    # folded accents
    "cafe", "resume", "strasse",
]
BASE_QUERIES = ["config", "e", "readme", "cafe"]


def start(build: Path, home: Path) -> Probe:
    folders = [str(home / name) for name in ("Desktop", "Documents", "Downloads")]
    probe = Probe(build, folders)
    probe.wait_for_log(L.pattern(L.INDEX_BUILT), BUILD_TIMEOUT)
    probe.ask("stats")
    return probe


def timings(probes: dict[str, Probe], queries: list[str], rounds: int) -> dict[tuple[str, str], list[dict]]:
    answers: dict[tuple[str, str], list[dict]] = {}
    for query in queries:
        for round_ in range(rounds):
            order = list(probes) if round_ % 2 == 0 else list(reversed(probes))
            for name in order:
                answer = probes[name].ask("names " + query)
                if answer["count"] is None:
                    raise RuntimeError(f"{name}: the index did not answer {query!r}")
                answers.setdefault((name, query), []).append(answer)
    return answers


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("corpus_home")
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--queries", nargs="+", default=QUERIES)
    parser.add_argument("--base")
    parser.add_argument("--base-queries", nargs="+", default=BASE_QUERIES)
    args = parser.parse_args()

    home = Path(args.corpus_home).resolve()
    print(f"nproc {os.cpu_count()}; load at start {Path('/proc/loadavg').read_text().split()[:3]}")
    probes = {"this": start(Path(args.build_dir).resolve(), home)}
    try:
        stats = probes["this"].ask("stats")
        print(f"### {home.name}: {stats['files']} files indexed")
        print("| query | name hits | as typed, median | slowest |")
        print("|---|---:|---:|---:|")
        for (_, query), answers in timings(probes, args.queries, args.rounds).items():
            ms = [a["ms"] for a in answers]
            print(f"| `{query}` | {answers[0]['count']} | {statistics.median(ms):.1f} ms | {max(ms):.1f} ms |")

        if args.base:
            probes["base"] = start(Path(args.base).resolve(), home)
            print()
            print("| query | this build: hits, median | base build: hits, median | this / base |")
            print("|---|---:|---:|---:|")
            compared = timings(probes, args.base_queries, args.rounds)
            for query in args.base_queries:
                this = compared[("this", query)]
                base = compared[("base", query)]
                this_ms = statistics.median(a["ms"] for a in this)
                base_ms = statistics.median(a["ms"] for a in base)
                print(f"| `{query}` | {this[0]['count']}, {this_ms:.1f} ms | {base[0]['count']}, {base_ms:.1f} ms "
                      f"| {this_ms / base_ms:.2f} |")
    finally:
        for probe in probes.values():
            probe.stop()
    print(f"load at end {Path('/proc/loadavg').read_text().split()[:3]}")


if __name__ == "__main__":
    sys.exit(main())
