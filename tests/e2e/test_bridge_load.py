"""The bridge under load and hostile input, through the test host lintrove-bridge-probe."""

from __future__ import annotations

import re
import time
from pathlib import Path

from harness import BUILD, wait_until

PROBE = BUILD / "lintrove-bridge-probe"


def _report(app, name: str, timeout: float = 60.0):
    import json

    pattern = re.compile(r"^PROBE " + re.escape(name) + r" (.*)$", re.M)
    found = wait_until(lambda: app._alive_or_fail() and pattern.search(app.stdout), timeout,
                       what=f"probe report {name!r}")
    return json.loads(found.group(1))


def _threads(pid: int) -> int:
    return int(re.search(r"^Threads:\s+(\d+)", Path(f"/proc/{pid}/status").read_text(), re.M).group(1))


def _search_tools(pid: int) -> int:
    """The search tool's processes among the probe's children."""
    count = 0
    for status in Path("/proc").glob("[0-9]*/status"):
        try:
            text = status.read_text()
        except OSError:
            continue
        if re.search(rf"^PPid:\s+{pid}$", text, re.M) and re.search(r"^Name:\s+rg$", text, re.M):
            count += 1
    return count


def test_a_hundred_searches_at_once_all_answer_with_threads_and_tools_bounded(launch, sandbox):
    documents = sandbox.home / "Documents"
    for folder in range(20):
        (documents / f"area-{folder}").mkdir(parents=True)
        for index in range(150):
            (documents / f"area-{folder}" / f"crowd-{index}.txt").write_text("a crowd of lines\n" * 20)
    app = launch(PROBE, args=("--path", "/?count=100#crowd"), env=sandbox.env())
    _report(app, "early")
    idle_threads = _threads(app.pid)
    _report(app, "crowd-started")

    most_threads = most_tools = 0
    while "PROBE crowd " not in app.stdout:
        app._alive_or_fail()
        most_threads = max(most_threads, _threads(app.pid))
        most_tools = max(most_tools, _search_tools(app.pid))
        time.sleep(0.02)
    crowd = _report(app, "crowd")
    print(f"threads idle {idle_threads}, at most {most_threads}; search tools at most {most_tools}")

    # Each answer counts every hit and carries the rows the panel draws.
    assert crowd == {"resolved": 100, "counts": [3000], "records": [50]}
    # A pool of a few workers and a few searches at a time (each with its two passes), where one
    # thread and one tool a call would give a hundred of each.
    assert most_threads - idle_threads <= 16
    assert most_tools <= 8
    assert app.stop() == 0


def test_deeply_nested_arguments_are_refused_and_the_host_goes_on(launch, sandbox):
    app = launch(PROBE, args=("--path", "/#deep"), env=sandbox.env())
    assert _report(app, "deep-sent") == {"depth": 100000}
    wait_until(lambda: app._alive_or_fail() and "type must be string, but is array" in app.stderr,
               timeout=30, what="the nested call refused")
    # The call was reported with its nesting cut short.
    logged = re.search(r"^probe: call Search (.*)$", app.stdout, re.M).group(1)
    assert logged.startswith("[[[[") and '"..."' in logged and len(logged) < 200
    assert app.stop() == 0
