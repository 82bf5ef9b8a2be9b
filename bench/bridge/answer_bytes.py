#!/usr/bin/env python3
"""Bytes of JSON a search sends across the bridge to the page: its answer and the pieces ahead of
it (the name hits while the content pass runs), for builds side by side.

    /usr/bin/python3 bench/bridge/answer_bytes.py --corpus CORPUS_HOME BUILD_DIR [BUILD_DIR ...] \
        [--queries e,config]

Runs each build's lintrove-bridge-probe (a test build: the real App and bridge behind a test page)
with HOME at the corpus and its window hidden; the page makes one search of the default folders and
the probe reports what the search sent. No display of the machine's own is used: each run gets a
private Xvfb.
"""

from __future__ import annotations

import argparse
import json
import re
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
from harness import AppProcess, Sandbox, SessionBus, Xvfb, wait_until  # noqa: E402

SENT = re.compile(r"^probe: sent Search (\d+) bytes, pieces (\d+) bytes$", re.M)


def measure(build: Path, corpus: Path, query: str, display: str, bus: str, root: Path) -> dict:
    sandbox = Sandbox(root, display, bus)
    app = AppProcess(sandbox, build / "lintrove-bridge-probe", args=("--path", f"/?query={query}#answer"),
                     env=sandbox.env(HOME=str(corpus)))
    try:
        answered = wait_until(lambda: app._alive_or_fail() and re.search(r"^PROBE answer (.*)$", app.stdout, re.M),
                              timeout=300, what=f"the answer for {query!r}")
        sent = wait_until(lambda: SENT.search(app.stdout), timeout=30, what="the probe's count of bytes")
    finally:
        app.stop()
    page = json.loads(answered.group(1))
    return {"answer": int(sent.group(1)), "pieces": int(sent.group(2)), **page}


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("builds", nargs="+", type=Path)
    parser.add_argument("--corpus", required=True, type=Path)
    parser.add_argument("--queries", default="e,config")
    options = parser.parse_args()

    server, bus = Xvfb(), SessionBus()
    try:
        with tempfile.TemporaryDirectory(prefix="lintrove-bytes-") as scratch:
            print("| query | build | hits | records the page gets | answer bytes | pieces bytes |")
            print("|---|---|---|---|---|---|")
            for query in options.queries.split(","):
                for index, build in enumerate(options.builds):
                    found = measure(build.resolve(), options.corpus, query, server.display, bus.address,
                                    Path(scratch) / f"{query}-{index}")
                    print(f"| '{query}' | {build} | {found['count']} | {found['records']} | {found['answer']:,} | "
                          f"{found['pieces']:,} |", flush=True)
    finally:
        bus.stop()
        server.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
