"""What the panel says where it has no rows: why it cannot search (the app decides, the debug log says
which), and a message drawn in its place. Which words go with which case is the page tests' part
(frontend/tests/searchMessages.test.jsx); here the real app finds the case and draws the message."""

from __future__ import annotations

import os
import shutil
import stat

import log_lines as L
from harness import BUILD, PANEL_INSET_TOP, wait_until

# How far down the window the panel reaches with its search bar alone; a message adds well over
# 60 pixels below it. The empty, focused field shows a line of the query syntax under the bar
# where there is no message.
BAR_BOTTOM = PANEL_INSET_TOP + 66
HINT_BOTTOM = BAR_BOTTOM + 26


def _steady_height(app, above: int = 0) -> int:
    """The panel's drawn height once it is more than `above` and two looks in a row agree (a message
    is laid out in a frame or two, later on a busy machine)."""
    last = [None]

    def settled():
        height = app.shape_height()
        same = height is not None and height > above and height == last[0]
        last[0] = height
        return height if same else None

    return wait_until(settled, timeout=30, interval=0.3, what="the panel's height to settle")


def _hide_and_summon(app):
    app.keys("key", "Escape")
    app.wait_viewable(False)
    app.summon()


def _click_message_button(app, panel_height: int):
    """Clicks the button centred below a message: its middle lies 46 pixels above the panel's bottom."""
    window = app.geometry()
    app.sandbox.run("xdotool", "mousemove", str(window["x"] + window["width"] // 2),
                    str(window["y"] + panel_height - 46), "click", "1")


def test_nothing_to_search_until_a_default_folder_exists(launch, sandbox):
    app = launch()
    app.wait_armed()
    app.summon()
    app.wait_for_log(L.line(L.SEARCH_OBSTACLE, "nothing-to-search", '""'))
    with_message = _steady_height(app, above=BAR_BOTTOM + 60)

    # Once there is a Documents folder, the next time the panel is shown it has nothing to say.
    (sandbox.home / "Documents").mkdir()
    _hide_and_summon(app)
    wait_until(lambda: app.shape_height() is not None and app.shape_height() <= HINT_BOTTOM,
               what="the message gone", timeout=30)


def test_a_chosen_folder_that_is_gone_is_said_and_cleared(launch, sandbox):
    (sandbox.home / "Documents").mkdir()
    gone = sandbox.home / "Old Projects"
    sandbox.folder_setting.parent.mkdir(parents=True)
    sandbox.folder_setting.write_text(str(gone))
    app = launch()
    app.wait_armed()
    app.summon()
    app.wait_for_log(L.line(L.SEARCH_OBSTACLE, "folder-gone", f'"{gone}"'))
    with_message = _steady_height(app, above=BAR_BOTTOM + 60)

    # The message's Clear forgets the folder: the default folders are searched again.
    _click_message_button(app, with_message)
    wait_until(lambda: sandbox.folder_setting.read_text() == "", what="the setting cleared", timeout=30)
    wait_until(lambda: app.shape_height() is not None and app.shape_height() <= HINT_BOTTOM,
               what="the message gone", timeout=30)


def test_a_failing_or_missing_search_tool_is_said_not_taken_for_no_hits(launch, sandbox, tmp_path):
    """The app's own copy of the tool lists files but fails every content search; later it is no program."""
    (sandbox.home / "Documents").mkdir()
    (sandbox.home / "Documents" / "notes.txt").write_text("quarterly numbers\n")
    folder = tmp_path / "app"
    (folder / "binary").mkdir(parents=True)
    shutil.copy2(BUILD / "lintrove", folder / "lintrove")
    shutil.copy2(BUILD / "binary/rg", folder / "binary/real-rg")
    tool = folder / "binary/rg"
    tool.write_text("#!/bin/sh\n"
                    'for argument in "$@"; do\n'
                    '  if [ "$argument" = "--regexp" ]; then echo "error: the disk is on fire" >&2; exit 2; fi\n'
                    "done\n"
                    f'exec "{folder}/binary/real-rg" "$@"\n')
    tool.chmod(0o755)
    app = launch(folder / "lintrove")
    app.wait_armed()
    app.summon()
    assert _steady_height(app) == HINT_BOTTOM

    seen = len(app.log_messages())
    app.type_text("quarterly")
    app.wait_for_log(L.line(L.SEARCH_TOOL_FAILED, "the disk is on fire"))
    assert L.line(L.SEARCH_DONE, 0) in app.log_messages()[seen:]
    wait_until(lambda: (app.shape_height() or 0) > BAR_BOTTOM + 60, what="the failure said", timeout=30)

    # A tool that cannot be run is said as soon as the panel is shown again, with nothing typed.
    tool.chmod(tool.stat().st_mode & ~(stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH))
    _hide_and_summon(app)
    app.wait_for_log(L.line(L.SEARCH_OBSTACLE, "tool-missing", f'"{tool}"'))
    assert os.access(tool, os.R_OK)
    wait_until(lambda: (app.shape_height() or 0) > BAR_BOTTOM + 60, what="the missing tool said", timeout=30)
