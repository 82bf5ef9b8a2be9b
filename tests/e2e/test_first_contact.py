"""What a newcomer meets before the panel: what a start says, and scripts/run.sh where there is no display."""

from __future__ import annotations

import os
import shlex
import shutil
import signal
import subprocess

import pytest

from harness import BUILD, REPO, _stop_group, wait_until

SUMMON_LINE = "Lintrove runs in the background: press left Super+Shift+F to search (`lintrove --quit` ends it)."


def test_a_start_from_a_terminal_says_how_to_summon_the_panel(launch, sandbox, tmp_path):
    # Standard output is a terminal under `script`: the line comes once the chord is armed.
    transcript = tmp_path / "terminal.txt"
    command = "exec " + shlex.join([str(BUILD / "lintrove")])
    terminal = subprocess.Popen(["script", "--quiet", "--flush", "--return", "--command", command, str(transcript)],
                                env=sandbox.env(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        wait_until(lambda: transcript.exists() and SUMMON_LINE in transcript.read_text(errors="replace"),
                   timeout=60, what="the line on the terminal")
    finally:
        # The app leads a session of its own on the terminal, with its web processes in its group.
        children = subprocess.run(["pgrep", "-P", str(terminal.pid)], capture_output=True, text=True).stdout.split()
        for child in children:
            try:
                os.killpg(int(child), signal.SIGTERM)
            except ProcessLookupError:
                pass
        _stop_group(terminal)
    # Started with its output going elsewhere (the desktop's launcher, a log file), it says nothing there.
    app = launch()
    app.wait_armed()
    assert app.stdout == ""


def test_a_search_tool_that_cannot_run_is_said_at_start(launch, tmp_path):
    # The app's own copy of ripgrep, there but not a program.
    folder = tmp_path / "app"
    (folder / "binary").mkdir(parents=True)
    shutil.copy2(BUILD / "lintrove", folder / "lintrove")
    shutil.copyfile(BUILD / "binary/rg", folder / "binary/rg")
    os.chmod(folder / "binary/rg", 0o644)
    app = launch(folder / "lintrove")
    app.wait_armed()
    assert f"Lintrove cannot run its search tool, {folder}/binary/rg (Permission denied): install ripgrep" \
        in app.stderr


@pytest.mark.no_display
def test_run_script_without_a_display_says_what_to_do_before_building(tmp_path):
    # A PATH without apt-get, cmake or npm: the script must stop before it reaches for any of them.
    tools = tmp_path / "bin"
    tools.mkdir()
    (tools / "dirname").symlink_to(shutil.which("dirname"))
    bare = {"PATH": str(tools), "HOME": str(tmp_path)}
    for env, words in ((bare, "no display was found"), ({**bare, "WAYLAND_DISPLAY": "wayland-0"}, "XWayland")):
        done = subprocess.run(["/bin/bash", str(REPO / "scripts/run.sh")], env=env, capture_output=True,
                              text=True, timeout=30)
        assert done.returncode == 1
        assert words in done.stderr
        assert "command not found" not in done.stderr and done.stdout == ""
