"""A newcomer's whole journey with the real app, start to quit, on a composited desktop.

One test on purpose: every step starts from the state the previous one left, as it does for a user.
Screenshots of the key moments land in tests/e2e/artifacts/journey-*.png.
"""

from __future__ import annotations

import json
import subprocess
from pathlib import Path
from urllib.parse import quote

import pytest

import log_lines as L
from harness import AppProcess, Sandbox, SessionBus, coloured_desktop, wait_until

SCREEN = (1600, 1000)
DESKTOP = (90, 60, 120)  # the root background, a colour the panel never draws
QUERY = "lanternfish"


@pytest.fixture(scope="module")
def desktop():
    with coloured_desktop(SCREEN, DESKTOP) as server:
        yield server


@pytest.fixture
def sandbox(tmp_path, desktop):
    bus = SessionBus()
    yield Sandbox(tmp_path, desktop.display, bus.address)
    bus.stop()


def make_corpus(home: Path) -> dict[str, Path]:
    """A small home: one name hit and one content hit in the default folders, three hits in a folder
    outside them, and files that must never match."""
    files = {
        "name_hit": home / "Documents" / "Lanternfish-notes.md",
        "content_hit": home / "Documents" / "reports" / "q3 survey.txt",
        "archive_name_hit": home / "Archive" / "lanternfish-2019.txt",
        "archive_other_name_hit": home / "Archive" / "LANTERNFISH.log",
        "archive_content_hit": home / "Archive" / "diary.txt",
    }
    contents = {
        "name_hit": "deep sea notes\n",
        "content_hit": "Headline\nThe lanternfish survey ran late this year.\n",
        "archive_name_hit": "counts\n",
        "archive_other_name_hit": "log\n",
        "archive_content_hit": "saw a lanternfish today\n",
    }
    for key, path in files.items():
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(contents[key])
    (home / "Desktop").mkdir()
    (home / "Desktop" / "shopping.txt").write_text("milk, bread\n")
    (home / "Downloads").mkdir()
    (home / "Downloads" / "lantern.txt").write_text("a lantern, but no fish\n")
    return files


class Screen:
    """The root window as RGB pixels, kept as an artefact."""

    def __init__(self, sandbox: Sandbox, name: str):
        path = sandbox.screenshot(f"journey-{name}")
        self.raw = subprocess.run(["convert", str(path), "-depth", "8", "rgb:-"], capture_output=True,
                                  check=True).stdout
        assert len(self.raw) == SCREEN[0] * SCREEN[1] * 3

    def pixel(self, x: int, y: int) -> tuple[int, int, int]:
        offset = (y * SCREEN[0] + x) * 3
        return tuple(self.raw[offset:offset + 3])

    def differs_from_desktop(self, x0: int, y0: int, x1: int, y1: int) -> float:
        """Share of the pixels in a rectangle that are not the desktop colour."""
        pixels = [self.pixel(x, y) for y in range(y0, y1, 2) for x in range(x0, x1, 2)]
        return sum(p != DESKTOP for p in pixels) / len(pixels)


def start_app(sandbox: Sandbox) -> AppProcess:
    """Starts the app as the run script does: the executable, no arguments."""
    # GTK's file chooser keeps its view settings in memory, off the private bus.
    app = AppProcess(sandbox, env=sandbox.env(GSETTINGS_BACKEND="memory"))
    app.wait_armed()
    return app


def search(app: AppProcess, query: str, folder: str, results: int):
    """Types the query and waits for the search the page makes for it, with exactly this text and folder."""
    seen = len(app.log_messages())
    app.type_text(query)
    expected = [L.search_called(query, folder), L.search_done(results)]

    def finished():
        lines = app.log_messages()[seen:]
        return expected[0] in lines and expected[1] in lines[lines.index(expected[0]):]

    wait_until(finished, timeout=15, what=f"the search for {query!r} in {folder!r}")


def read_jsonl(path: Path) -> list:
    return [json.loads(line) for line in path.read_text().splitlines()] if path.exists() else []


def dialog_windows(sandbox: Sandbox) -> list[str]:
    return sandbox.run("xdotool", "search", "--onlyvisible", "--name", "^Choose folder$", check=False).stdout.split()


def quit_with_ctrl_q(app: AppProcess):
    app.keys("key", "ctrl+q")
    assert app.wait(15) == 0


def test_newcomer_journey(sandbox, file_manager):
    files = make_corpus(sandbox.home)
    archive = sandbox.home / "Archive"
    setting = sandbox.folder_setting

    # Start: the app runs, its window exists, and nothing is on screen.
    app = start_app(sandbox)
    assert not app.is_viewable()
    shot = Screen(sandbox, "1-started")
    assert shot.differs_from_desktop(0, 0, SCREEN[0], SCREEN[1]) == 0, "something is drawn before the chord"

    # The chord brings the panel; the search field has the keyboard without any help.
    app.summon()
    search(app, QUERY, folder="", results=2)
    window = app.geometry()
    left, top, width = window["x"], window["y"], window["width"]

    def rows_on_screen():
        # The answer reaches the page and is drawn a little after the search has logged its end.
        shot = Screen(sandbox, "2-results")
        drawn = shot.differs_from_desktop(left + 40, top + 128, left + width - 40, top + 228) > 0.9
        return drawn and shot

    shot = wait_until(rows_on_screen, what="the rows on screen")
    assert shot.differs_from_desktop(left + 40, top + 38, left + width - 40, top + 88) > 0.9, "no bar drawn"
    assert shot.pixel(5, 5) == DESKTOP and shot.pixel(SCREEN[0] - 5, SCREEN[1] - 5) == DESKTOP

    # Name hits come first, so the second row is the content hit; Enter reveals it, and the panel makes
    # way for the file manager.
    app.keys("key", "Down", "key", "Return")
    calls = wait_until(lambda: read_jsonl(file_manager), what="the file manager's ShowItems call")
    assert calls == [{"method": "ShowItems", "uris": ["file://" + quote(str(files["content_hit"]))],
                      "startup_id": ""}]
    app.wait_viewable(False)

    # Escape clears the panel and hides the window; the chord shows it again with the field emptied, so
    # new typing stands alone.
    app.summon()
    app.keys("key", "Escape")
    app.wait_viewable(False)
    Screen(sandbox, "3-hidden")
    app.summon()
    Screen(sandbox, "4-shown-again")
    search(app, "diary", folder="", results=0)

    # The folder button opens the dialog, which is driven by keys like a user would.
    app.click_folder_button()
    dialog = wait_until(lambda: dialog_windows(sandbox), what="the folder dialog")[0]
    sandbox.run("xdotool", "windowfocus", "--sync", dialog)
    Screen(sandbox, "5-folder-dialog")
    app.keys("key", "ctrl+l")
    app.type_text(str(archive))
    app.keys("key", "Return")
    wait_until(lambda: setting.exists() and setting.read_text() == str(archive), what="dir.txt")
    wait_until(lambda: not dialog_windows(sandbox), what="the dialog to close")
    # The query still in the field is searched again, now in the chosen folder only.
    app.wait_for_log(L.search_called("diary", str(archive)))
    app.wait_for_log(L.search_done(1))
    Screen(sandbox, "6-folder-chosen")
    quit_with_ctrl_q(app)

    # A new run finds the folder kept.
    app = start_app(sandbox)
    app.summon()
    search(app, QUERY, folder=str(archive), results=3)
    Screen(sandbox, "7-restarted-in-folder")
    assert setting.read_text() == str(archive)
    quit_with_ctrl_q(app)
