#!/usr/bin/env python3
"""Times the content pass for queries of several words: the design the search uses beside the
obvious one, and checks that both find the same files.

usage: content_words.py RG CORPUS_HOME [--rounds N]

A file is a content hit when its text holds every word (literally, without regard to case), as
ripgrep reads it walking the folders. Both ways start with one walk for the first word, which also
gives each hit's first matching line:
- "folders" (the search's way): each further word is looked for one level deep in the folders that
  hold the hits so far (--max-depth 1), so the files are read by the walk's own rules;
- "walks": each further word is looked for in a whole walk of its own (--files-with-matches).
The script prints, per query, the median wall time of the first walk alone (what one word costs),
of each way in all, the hits of the first word and of all words, and whether the two ways agree.
"""
import argparse
import os
import statistics
import subprocess
import time

QUERIES = [
    ("config", "version"),
    ("include", "define"),
    ("copyright", "license"),
    ("the", "and"),
    ("budget", "report"),
    ("main", "return", "include"),
]
RULES = ["--glob", "!**/node_modules", "--ignore-case", "--fixed-strings"]
ARGUMENT_BYTES = 128 * 1024


def run(argv):
    start = time.perf_counter()
    out = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL).stdout
    return time.perf_counter() - start, out


def first_walk(rg, word, folders):
    seconds, out = run([rg, "--regexp", word, *RULES, "--no-heading", "--line-number",
                        "--max-count", "1", "--max-columns", "120", "--null", "--", *folders])
    hits = set()
    at = 0
    while True:
        end = out.find(b"\0", at)
        if end < 0:
            break
        hits.add(out[at:end])
        line_end = out.find(b"\n", end)
        at = len(out) if line_end < 0 else line_end + 1
    return seconds, hits


def listed(out):
    return {path for path in out.split(b"\0") if path}


def by_folders(rg, words, hits):
    seconds = 0.0
    for word in words:
        folders = sorted({os.path.dirname(path) for path in hits})
        held = set()
        while folders:
            chunk, size = [], 0
            while folders and (not chunk or size + len(folders[0]) < ARGUMENT_BYTES):
                size += len(folders[0]) + 1
                chunk.append(folders.pop(0))
            took, out = run([rg, "--regexp", word, *RULES, "--files-with-matches", "--null",
                             "--max-depth", "1", "--", *chunk])
            seconds += took
            held |= listed(out) & hits
        hits = held
    return seconds, hits


def by_walks(rg, words, hits, folders):
    seconds = 0.0
    for word in words:
        took, out = run([rg, "--regexp", word, *RULES, "--files-with-matches", "--null", "--",
                         *folders])
        seconds += took
        hits = listed(out) & hits
    return seconds, hits


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("rg")
    parser.add_argument("corpus")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    folders = [os.path.join(args.corpus, name) for name in ("Desktop", "Documents", "Downloads")]
    print("query | first walk s | folders s | walks s | first-word hits | all-word hits | agree")
    for words in QUERIES:
        first, folders_way, walks_way = [], [], []
        agree = True
        for _ in range(args.rounds):
            seconds, hits = first_walk(args.rg, words[0], folders)
            first.append(seconds)
            by_folder_seconds, by_folder_hits = by_folders(args.rg, words[1:], hits)
            by_walk_seconds, by_walk_hits = by_walks(args.rg, words[1:], hits, folders)
            folders_way.append(seconds + by_folder_seconds)
            walks_way.append(seconds + by_walk_seconds)
            agree = agree and by_folder_hits == by_walk_hits
        print(f"{' '.join(words)} | {statistics.median(first):.2f} | "
              f"{statistics.median(folders_way):.2f} | {statistics.median(walks_way):.2f} | "
              f"{len(hits)} | {len(by_folder_hits)} | {'yes' if agree else 'NO'}", flush=True)


if __name__ == "__main__":
    main()
