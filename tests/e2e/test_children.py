"""The app's child processes end with it: no search tool is left running or unreaped."""

from __future__ import annotations

import os
import shutil
import signal

import pytest

from harness import BUILD, wait_until
from test_services import wait_for_search_field

# Stands in for ripgrep: notes its process id, then never ends by itself.
SLOW_TOOL = """#!/bin/sh
echo $$ >> "$(dirname "$0")/started"
exec sleep 300
"""


def gone(pid: int) -> bool:
    """True once nothing has that process id, not even an unreaped zombie."""
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return True
    return False


@pytest.mark.parametrize("how", ["sigterm", "ctrl+q"])
def test_quitting_during_searches_leaves_no_search_tool_behind(launch, sandbox, tmp_path, how):
    app_dir = tmp_path / "app"
    (app_dir / "binary").mkdir(parents=True)
    shutil.copy(BUILD / "lintrove", app_dir / "lintrove")
    tool = app_dir / "binary" / "rg"
    tool.write_text(SLOW_TOOL)
    tool.chmod(0o755)
    started = app_dir / "binary" / "started"

    app = launch(app_dir / "lintrove")
    app.wait_for_log("registerHotkey: hook.Start() done, ch not nil: true")
    app.summon()
    wait_for_search_field(app)
    for letter in "abc":  # each waits for the last: several searches hang side by side
        app.type_text(letter)
        count = len(started.read_text().split()) if started.exists() else 0
        wait_until(lambda: started.exists() and len(started.read_text().split()) > count,
                   what="one more search tool running")
    pids = [int(pid) for pid in started.read_text().split()]
    assert len(pids) >= 3 and not any(gone(pid) for pid in pids)

    if how == "ctrl+q":
        app.keys("key", "ctrl+q")
    else:
        app.signal(signal.SIGTERM)
    assert app.wait() == 0
    assert [pid for pid in pids if not gone(pid)] == []
