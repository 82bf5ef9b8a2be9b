#!/usr/bin/env python3
"""Times lintrove-search against the two raw ripgrep passes run back to back.

usage: run.py BUILD_DIR CORPUS_HOME [--rounds N] [--queries Q ...] [--busy N]

CORPUS_HOME is a fake home made by bench/corpus/make_corpus.py (Desktop, Documents,
Downloads). lintrove-search runs with HOME=CORPUS_HOME, so it searches the
same three folders the raw passes are given. The raw baseline is the
file-name pass and then the content pass with the very arguments the search
service uses, output to /dev/null. Rounds alternate which side goes first,
so drift in machine load hits both sides alike. Reports medians of wall time
and of CPU time (user + system, children included; steadier than wall time
on a busy machine), their ratios, and peak resident memory. With --busy N, N
processes that never stop computing (`yes` into /dev/null) share the processors
throughout, as a compile would: both sides run at this script's priority, so a
search that ran its passes below it would show here.
"""
import argparse
import os
import statistics
import subprocess
import tempfile
import time

QUERIES = ["e", "config", "zzqx", "a.b", "README"]
EXCLUDE = ["--glob", "!**/node_modules"]


def run(argv, env=None):
    """Wall seconds and CPU seconds (user + system, with the children it waited
    for) of one process, output discarded."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, env=env)
    _, _, usage = os.wait4(proc.pid, 0)
    proc.returncode = 0  # reaped above
    return time.perf_counter() - start, usage.ru_utime + usage.ru_stime


def peak_rss_kib(argv, env=None):
    """Peak resident memory of a process and the children it waited for, as
    GNU time reports it (measured apart from the timed runs)."""
    with tempfile.NamedTemporaryFile("r") as report:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name, *argv],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, env=env)
        return int(report.read().split()[-1])


def pass_commands(rg, query, folders):
    names = [rg, "--files", *EXCLUDE, "--null", "--", *folders]
    content = [rg, "--ignore-case", "--fixed-strings", "--regexp", query, *EXCLUDE, "--no-heading",
               "--line-number", "--column", "--byte-offset", "--max-count", "1", "--max-columns", "512",
               "--max-columns-preview", "--null", "--", *folders]
    return names, content


def raw_passes(rg, query, folders):
    names, content = pass_commands(rg, query, folders)
    (wall1, cpu1), (wall2, cpu2) = run(names), run(content)
    return wall1 + wall2, cpu1 + cpu2


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("corpus_home")
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--queries", nargs="+", default=QUERIES)
    parser.add_argument("--busy", type=int, default=0, help="busy processes beside the runs")
    args = parser.parse_args()
    busy = [subprocess.Popen(["yes"], stdout=subprocess.DEVNULL) for _ in range(args.busy)]
    try:
        measure(args)
    finally:
        for proc in busy:
            proc.kill()
            proc.wait()


def measure(args):
    build = os.path.abspath(args.build_dir)
    home = os.path.abspath(args.corpus_home)
    rg = os.path.join(build, "binary", "rg")
    cli = os.path.join(build, "lintrove-search")
    folders = [os.path.join(home, f) for f in ("Desktop", "Documents", "Downloads")]
    env = dict(os.environ, HOME=home)

    hits = {}
    for query in args.queries:
        with tempfile.TemporaryFile() as out:
            subprocess.run([cli, query], env=env, stdout=out, check=True)
            out.seek(0)
            hits[query] = out.read().count(b'"path":')

    print(f"corpus {home}, {args.rounds} rounds per query, medians, {args.busy} busy processes beside")
    print(f"{'query':>8} {'hits':>7} {'raw s':>7} {'cli s':>7} {'ratio':>6}  "
          f"{'raw cpu':>7} {'cli cpu':>7} {'ratio':>6}  {'rg MiB':>7} {'cli MiB':>8}")
    worst = worst_cpu = 0.0
    for query in args.queries:
        raw_mem = max(peak_rss_kib(c) for c in pass_commands(rg, query, folders))
        cli_mem = peak_rss_kib([cli, query], env)  # these also warm the page cache
        raw_times, cli_times = [], []
        for i in range(args.rounds):
            order = ("raw", "cli") if i % 2 == 0 else ("cli", "raw")
            for side in order:
                if side == "raw":
                    raw_times.append(raw_passes(rg, query, folders))
                else:
                    cli_times.append(run([cli, query], env))
        raw_wall, raw_cpu = (statistics.median(x) for x in zip(*raw_times))
        cli_wall, cli_cpu = (statistics.median(x) for x in zip(*cli_times))
        worst = max(worst, cli_wall / raw_wall)
        worst_cpu = max(worst_cpu, cli_cpu / raw_cpu)
        print(f"{query!r:>8} {hits[query]:>7} {raw_wall:7.3f} {cli_wall:7.3f} "
              f"{cli_wall / raw_wall:6.3f}  {raw_cpu:7.3f} {cli_cpu:7.3f} {cli_cpu / raw_cpu:6.3f}  "
              f"{raw_mem / 1024:7.1f} {cli_mem / 1024:8.1f}", flush=True)
    print(f"worst ratio: wall {worst:.3f}, cpu {worst_cpu:.3f}")


if __name__ == "__main__":
    main()
