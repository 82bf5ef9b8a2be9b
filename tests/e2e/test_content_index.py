"""The content index answers exactly what ripgrep's own pass answers, while files change and after
a restart: each search right after a change gives the records of the pass over the whole tree."""

from __future__ import annotations

import json
import os
import shutil
import time
from pathlib import Path

import pytest

import log_lines as L
from harness import wait_until
from test_name_index import IndexProbe, write

pytestmark = pytest.mark.no_display

QUERIES = ["config", "Straße", "zzqx", "tail line", "sigma", "colou?r|kelvin"]


def answer(probe: IndexProbe, source: str, query: str) -> set[tuple[str, str]]:
    answer = json.loads(probe._ask(f"answer {source} {query}".encode()))
    return {(record.get("uri", record["path"]), record.get("snippet", "")) for record in answer["records"]}


def assert_answers_equal(probe: IndexProbe, step: str):
    for query in QUERIES:
        served = len([line for line in probe.log if line.startswith(L.prefix(L.CONTENTS_FROM_INDEX))])
        indexed = answer(probe, "index", query)
        assert indexed == answer(probe, "tool", query), f"{step}: {query}"
        # The indexed search was served by the index, not by the pass over the folders.
        assert len([line for line in probe.log if line.startswith(L.prefix(L.CONTENTS_FROM_INDEX))]) > served, \
            f"{step}: {query}: {[line for line in probe.log if 'pass2' in line][-3:]}"


@pytest.fixture
def tree(tmp_path):
    docs = tmp_path / "home" / "Documents"
    write(docs / "notes.txt", "the config of the week\nsecond line\n")
    write(docs / "german.txt", "Stra\u00dfe und STRASSE\n")
    write(docs / "greek.txt", "\u03a3\u0399\u0393\u039c\u0391 and sigma\n")
    write(docs / "log.txt", "first line\n")
    write(docs / "deep" / "er" / "file.md", "colour and color\n")
    (docs / "binary.dat").write_bytes(b"config before\x00config after\n")
    return docs


@pytest.fixture
def probes():
    started: list[IndexProbe] = []
    yield lambda *args: started.append(IndexProbe(*args)) or started[-1]
    for probe in started:
        probe.stop()


def ready(probe: IndexProbe, count: int = 1):
    wait_until(lambda: len([line for line in probe.log if line.startswith(L.prefix(L.CONTENT_INDEX_READY))])
               >= count, timeout=60, what="the content index ready")


def test_each_search_after_a_change_equals_ripgreps_pass(tree, tmp_path, probes):
    probe = probes([tree], "--content", str(tmp_path / "cache"))
    ready(probe)
    assert_answers_equal(probe, "built")

    def atomic_save(path: Path, text: str):
        temporary = path.with_name(path.name + ".tmp")
        temporary.write_text(text)
        os.replace(temporary, path)

    steps = {
        "edited": lambda: write(tree / "log.txt", "config now\n"),
        "appended to": lambda: (tree / "notes.txt").open("a").write("tail line, kelvin \u212a\n"),
        "truncated": lambda: (tree / "notes.txt").open("w").close(),
        "renamed": lambda: (tree / "greek.txt").rename(tree / "deep" / "greek moved.txt"),
        "deleted": lambda: (tree / "german.txt").unlink(),
        "created": lambda: write(tree / "new" / "fresh.txt", "Stra\u1e9ee config zzqx\n"),
        "saved by a rename over it": lambda: atomic_save(tree / "log.txt", "tail line and sigma\n"),
        "made binary": lambda: (tree / "log.txt").write_bytes(b"\x00config zzqx\n"),
        "a folder moved in": lambda: shutil.move(make_folder(tmp_path / "outside"), tree / "moved"),
        "a folder removed": lambda: shutil.rmtree(tree / "deep"),
    }
    for step, change in steps.items():
        change()
        assert_answers_equal(probe, step)
    # Meanwhile the keeper read the changed files again.
    wait_until(lambda: any(line.startswith(L.prefix(L.CONTENT_INDEX_TOOK_IN)) for line in probe.log),
               timeout=30, what="the changes taken in")
    assert_answers_equal(probe, "taken in")


def make_folder(path: Path) -> Path:
    write(path / "a.txt", "config from outside\n")
    write(path / "b" / "c.txt", "colour zzqx\n")
    return path


def test_a_restart_answers_from_the_index_on_disk(tree, tmp_path, probes):
    cache = tmp_path / "cache"
    first = probes([tree], "--content", str(cache))
    ready(first)
    first.stop()
    # Changed while no one watched.
    write(tree / "log.txt", "config written meanwhile\n")
    (tree / "notes.txt").unlink()

    second = probes([tree], "--content", str(cache))
    ready(second)
    assert any(line.startswith(L.prefix(L.CONTENT_INDEX_LOADED)) for line in second.log)
    assert not any(line.startswith(L.prefix(L.CONTENT_INDEX_BUILDING)) for line in second.log)
    assert_answers_equal(second, "restarted")
