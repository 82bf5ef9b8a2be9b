"""The app's child processes: they find programs on the user's PATH completed with the system's
folders, and they end with the app, none left running or unreaped."""

from __future__ import annotations

import os
import shutil
import signal
import time

import pytest

from harness import BUILD, wait_until

# Stands in for ripgrep: notes its process id, then never ends by itself.
SLOW_TOOL = """#!/bin/sh
echo $$ >> "$(dirname "$0")/started"
exec sleep 300
"""


def copy_with_tool(tmp_path, script: str):
    """A copy of the app with `script` beside it as its search tool; gives the copy's path."""
    app_dir = tmp_path / "app"
    (app_dir / "binary").mkdir(parents=True)
    shutil.copy(BUILD / "lintrove", app_dir / "lintrove")
    tool = app_dir / "binary" / "rg"
    tool.write_text(script)
    tool.chmod(0o755)
    return app_dir / "lintrove"


def start_searching(launch, sandbox, executable, **env):
    """Starts the copy and shows its panel; what is typed then searches."""
    app = launch(executable, env=sandbox.env(**env))
    app.wait_armed()
    app.summon()
    return app


def gone(pid: int) -> bool:
    """True once nothing has that process id, not even an unreaped zombie."""
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return True
    return False


@pytest.mark.parametrize("how", ["sigterm", "ctrl+q"])
def test_quitting_during_searches_and_a_listing_is_prompt_and_leaves_no_tool_behind(launch, sandbox, tmp_path,
                                                                                      how):
    (sandbox.home / "Documents").mkdir(exist_ok=True)
    executable = copy_with_tool(tmp_path, SLOW_TOOL)
    started = executable.parent / "binary" / "started"
    app = start_searching(launch, sandbox, executable)
    # The name index lists the folders with the same tool at start, which never ends either.
    wait_until(lambda: started.exists() and started.read_text().split(), what="the index's listing running")
    for letter in "abc":  # each search stops the one before it
        app.type_text(letter)
        count = len(started.read_text().split())
        wait_until(lambda: len(started.read_text().split()) > count, what="one more search tool running")
    pids = [pid for pid in map(int, started.read_text().split()) if not gone(pid)]
    assert len(pids) >= 2  # the listing and the last search

    quitting = time.monotonic()
    if how == "ctrl+q":
        app.keys("key", "ctrl+q")
    else:
        app.signal(signal.SIGTERM)
    assert app.wait() == 0
    # Every thread is stopped and joined rather than left to wait out its tool (300 s here).
    assert time.monotonic() - quitting < 10
    assert [pid for pid in pids if not gone(pid)] == []
    assert "terminate" not in app.stderr


def test_child_programs_see_the_users_path_with_the_system_folders_added(launch, sandbox, tmp_path):
    executable = copy_with_tool(tmp_path, '#!/bin/sh\necho "$PATH" > "$(dirname "$0")/path"\n')
    app = start_searching(launch, sandbox, executable, PATH=f"{sandbox.home}/.local/bin:/usr/bin:/bin")
    app.type_text("q")
    seen = executable.parent / "binary" / "path"
    wait_until(seen.exists, what="the search tool run")
    assert seen.read_text().strip() == f"{sandbox.home}/.local/bin:/usr/bin:/bin:/usr/local/bin:/usr/sbin:/sbin"
