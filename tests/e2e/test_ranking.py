"""The order of the rows: a file the user opened, or one in the desktop's recently-used list, comes
first among files that match alike. Each pair of files below matches its query alike (the whole name,
as deep, as long, modified as long ago), so only the path's bytes would put alpha before bravo."""

from __future__ import annotations

import json
import os
import time
from pathlib import Path
from urllib.parse import quote

import pytest

import log_lines as L
from harness import Sandbox, wait_until

A_YEAR_AGO = time.time() - 365 * 24 * 3600


@pytest.fixture(scope="module")
def shared_files(shared_sandbox: Sandbox) -> dict:
    documents = shared_sandbox.home / "Documents"
    files = {}
    for name in ("ledger.txt", "tally.txt"):
        for folder in ("alpha", "bravo"):
            path = documents / folder / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text("nothing to see\n")
            os.utime(path, (A_YEAR_AGO, A_YEAR_AGO))
            files[folder, name] = path
    for folder in ("alpha", "bravo"):
        os.utime(documents / folder, (A_YEAR_AGO, A_YEAR_AGO))
    files["opener"] = shared_sandbox.register_opener("fake-file-opener", ("text/plain",))
    return files


def first_row(panel, query: str, results: int) -> tuple[str, str]:
    """Searches query in the panel and gives its first row's rank key and path, from the log. On a
    busy machine the pause after a key can outlast the typing delay, so a search of the text typed
    so far may answer first: only the lines of the whole query's search count."""
    lines = panel.search(query, results)
    lines = lines[lines.index(L.search_called(query, "")):]
    key, path = next(L.values_of(L.SEARCH_FIRST_ROW, line) for line in lines
                     if L.values_of(L.SEARCH_FIRST_ROW, line))
    return key, path


def quoted_path(path: Path) -> str:
    return L.quoted(str(path))


def test_a_file_opened_with_ctrl_enter_comes_first_among_its_equals_next_time(panel, shared_files):
    alpha, bravo = shared_files["alpha", "ledger.txt"], shared_files["bravo", "ledger.txt"]
    key, path = first_row(panel, "ledger.txt", results=2)
    assert path == quoted_path(alpha)
    assert key.startswith("match=whole-name use=older")

    panel.keys("key", "Down", "key", "ctrl+Return")
    opened = wait_until(lambda: shared_files["opener"].exists() and shared_files["opener"].read_text(),
                        what="the file opened")
    assert [json.loads(line) for line in opened.splitlines()] == [[str(bravo)]]
    panel.wait_viewable(False)

    panel.show_empty()
    key, path = first_row(panel, "ledger.txt", results=2)
    assert path == quoted_path(bravo)
    assert key.startswith("match=whole-name use=hour")


def test_the_desktops_recently_used_list_lifts_a_file(panel, shared_files, shared_sandbox):
    alpha, bravo = shared_files["alpha", "tally.txt"], shared_files["bravo", "tally.txt"]
    assert first_row(panel, "tally.txt", results=2)[1] == quoted_path(alpha)

    # As another application writes it when it opens a file; the app reads it again once changed.
    now = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime())
    uri = "file://" + quote(str(bravo))
    (shared_sandbox.home / ".local/share/recently-used.xbel").write_text(
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"'
        ' xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">\n'
        f'  <bookmark href="{uri}" added="{now}" modified="{now}" visited="{now}">\n'
        '    <info><metadata owner="http://freedesktop.org"><mime:mime-type type="text/plain"/>'
        '<bookmark:applications><bookmark:application name="editor" exec="&apos;editor %u&apos;"'
        f' modified="{now}" count="1"/></bookmark:applications></metadata></info>\n'
        '  </bookmark>\n</xbel>\n')

    panel.show_empty()
    key, path = first_row(panel, "tally.txt", results=2)
    assert path == quoted_path(bravo)
    assert key.startswith("match=whole-name use=hour")
