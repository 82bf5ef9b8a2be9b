"""The query table (tests/unit/fixtures/query_table.json) against lintrove-search: each query finds
exactly the files the table says. The unit tests run the same table through the app's index."""

from __future__ import annotations

import json
import os
import subprocess
import time
from pathlib import Path

import pytest

from harness import BUILD

CLI = BUILD / "lintrove-search"
TABLE = json.loads((Path(__file__).parent.parent / "unit" / "fixtures" / "query_table.json").read_text())


def make_tree(tree: Path):
    now = time.time()
    for spec in TABLE["files"]:
        path = tree / spec["path"]
        path.parent.mkdir(parents=True, exist_ok=True)
        if "bytes" in spec:
            line = "x" * 63 + "\n"
            path.write_text((line * (spec["bytes"] // len(line) + 1))[: spec["bytes"]])
        else:
            path.write_text(spec["text"])
        if "ageDays" in spec:
            moment = now - spec["ageDays"] * 86400
            os.utime(path, (moment, moment))


def expected(case) -> set[str]:
    if "notFound" in case:
        return {spec["path"] for spec in TABLE["files"]} - set(case["notFound"])
    return set(case["found"])


@pytest.fixture(scope="module")
def tree(tmp_path_factory):
    root = tmp_path_factory.mktemp("table")
    make_tree(root / "tree")
    return root


@pytest.mark.no_display
@pytest.mark.parametrize("case", TABLE["cases"], ids=[case["query"] for case in TABLE["cases"]])
def test_lintrove_search_finds_what_the_table_says(tree, case):
    home = tree / "home"
    home.mkdir(exist_ok=True)
    env = {"PATH": "/usr/bin:/bin", "HOME": str(home), "USER": "nobody", "LANG": "C.UTF-8"}
    done = subprocess.run([str(CLI), case["query"], str(tree / "tree")], env=env, capture_output=True,
                          timeout=60)
    answer = json.loads(done.stdout)
    found = {os.path.relpath(record["path"], tree / "tree") for record in answer or []}
    assert found == expected(case)
    if "problem" in case:
        assert done.returncode == 1
        assert done.stderr.decode() == f"Error: {case['problem']}\n"
    else:
        assert done.returncode == 0, done.stderr
