"""Window, file-manager and folder services, driven through the real panel with real key presses."""

from __future__ import annotations

import json
import os
import subprocess
import time
from pathlib import Path
from urllib.parse import quote, unquote, unquote_to_bytes

import pytest

from harness import AppProcess, Sandbox, wait_until

# A name that breaks naive URI building and naive command lines alike.
AWKWARD_FOLDER = "odd #1 %20 ünï"
AWKWARD_FILE = "-rf quarkfile.txt"


def start_panel(launch, sandbox: Sandbox, **env) -> AppProcess:
    """Starts the app, shows its panel with the global chord and waits until the search field takes keys."""
    # GTK's file chooser stores its view settings; keep them in memory, off the private bus.
    app = launch(env=sandbox.env(GSETTINGS_BACKEND="memory", **env))
    app.wait_for_log("registerHotkey: hook.Start() done, ch not nil: true")
    app.summon()
    wait_for_search_field(app)
    return app


def searches_since(app: AppProcess, seen: int, query: str = "") -> list[str]:
    """This app's searches after log line `seen`; other runs share the log, so callers match on
    text only this test types (and on the folder where it is this test's own)."""
    prefix = f'Search called: "{query}'
    return [line for line in app.log_messages()[seen:] if line.startswith(prefix) and ", folder=" in line]


def wait_for_search_field(app: AppProcess):
    """Keys typed before the page has loaded are lost: types a letter until the page searches for
    what was typed, then empties the field again."""
    seen = len(app.log_messages())
    for _ in range(40):  # the first page load can take many seconds on a busy machine
        app.type_text("Q")
        try:
            wait_until(lambda: any(line.startswith('Search called: "QQ') or line.startswith('Search called: "Q",')
                                   for line in searches_since(app, seen)), timeout=1, what="a search from the page")
            break
        except TimeoutError:
            pass
    else:
        raise AssertionError("the search field never took the keyboard")
    app.keys("key", "ctrl+a", "key", "BackSpace")


def search(app: AppProcess, query: str, results: int):
    seen = len(app.log_messages())
    app.type_text(query)

    def answered():
        lines = app.log_messages()[seen:]
        called = [i for i, line in enumerate(lines) if line.startswith(f'Search called: "{query}", folder=')]
        return called and f"Search done: {results} results" in lines[called[0]:]

    wait_until(answered, what=f"search for {query!r}")
    time.sleep(0.3)  # the answer's way back into the page


def settled_shape_height(app: AppProcess, quiet: float = 1.0) -> int:
    """The panel's height once it has held for `quiet` seconds: the window's shape follows what the
    page draws a moment later."""
    height, since = app.shape_height(), time.monotonic()
    deadline = since + 15
    while time.monotonic() - since < quiet:
        assert time.monotonic() < deadline, "the panel's height never settled"
        time.sleep(0.05)
        if (now := app.shape_height()) != height:
            height, since = now, time.monotonic()
    return height


def read_jsonl(path: Path) -> list:
    return [json.loads(line) for line in path.read_text().splitlines()] if path.exists() else []


def dialog_windows(sandbox: Sandbox) -> list[str]:
    return sandbox.run("xdotool", "search", "--onlyvisible", "--name", "^Choose folder$", check=False).stdout.split()


def zombie_children(app: AppProcess) -> list[str]:
    states = subprocess.run(["ps", "--ppid", str(app.pid), "-o", "stat=,comm="], capture_output=True,
                            text=True).stdout.splitlines()
    return [line for line in states if line.strip().startswith("Z")]


@pytest.fixture
def awkward_file(sandbox: Sandbox) -> Path:
    folder = sandbox.home / "Documents" / AWKWARD_FOLDER
    folder.mkdir(parents=True)
    path = folder / AWKWARD_FILE
    path.write_text("nothing to see\n")
    return path


@pytest.fixture
def folder_opener(sandbox: Sandbox) -> Path:
    """Makes the stand-in opener the desktop's default handler for folders; yields the file of its records."""
    return sandbox.register_opener("fake-folder-opener", ("inode/directory",))


def test_enter_reveals_an_awkward_name_in_the_file_manager(launch, sandbox, awkward_file, file_manager,
                                                           folder_opener):
    app = start_panel(launch, sandbox)
    search(app, "quarkfile", results=1)
    app.keys("key", "Return")

    calls = wait_until(lambda: read_jsonl(file_manager), what="ShowItems call")
    assert calls == [{"method": "ShowItems", "uris": ["file://" + quote(str(awkward_file))], "startup_id": ""}]
    assert unquote(calls[0]["uris"][0]) == "file://" + str(awkward_file)
    time.sleep(0.5)
    assert not read_jsonl(folder_opener), "the fallback ran although the file manager answered"
    assert app.is_viewable(), "revealing must leave the panel shown"


def test_without_a_file_manager_the_parent_folder_is_opened(launch, sandbox, awkward_file, folder_opener):
    app = start_panel(launch, sandbox)
    search(app, "quarkfile", results=1)
    app.keys("key", "Return")

    opened = wait_until(lambda: read_jsonl(folder_opener), what="the default folder handler")
    assert opened == [[str(awkward_file.parent)]]
    assert zombie_children(app) == []
    assert app.is_viewable()


def test_a_file_manager_that_never_answers_gives_way_to_the_folder(launch, sandbox, awkward_file,
                                                                     hung_file_manager, folder_opener):
    app = start_panel(launch, sandbox)
    search(app, "quarkfile", results=1)
    app.keys("key", "Return")

    # D-Bus's own time-out would keep the user waiting 25 s.
    opened = wait_until(lambda: read_jsonl(folder_opener), timeout=8, what="the default folder handler")
    assert opened == [[str(awkward_file.parent)]]
    assert [call["method"] for call in read_jsonl(hung_file_manager)] == ["ShowItems"]


def test_names_that_differ_only_in_bytes_that_are_not_utf8_reveal_their_own_file(launch, sandbox, file_manager):
    folder = sandbox.home / "Documents"
    folder.mkdir()
    files = {os.fsencode(folder) + b"/dup" + byte + b".txt" for byte in (b"\xfe", b"\xff")}
    for path in files:
        Path(os.fsdecode(path)).write_text("x\n")
    app = start_panel(launch, sandbox)
    search(app, "dup", results=2)
    app.keys("key", "Return", "key", "Down", "key", "Return")

    calls = wait_until(lambda: len(read_jsonl(file_manager)) == 2 and read_jsonl(file_manager),
                       what="two ShowItems calls")
    revealed = {unquote_to_bytes(call["uris"][0].removeprefix("file://")) for call in calls}
    assert revealed == files


def test_folder_dialog_cancel_start_folder_and_typed_choice(launch, sandbox):
    chosen = sandbox.home / "Work Files" / "Second #2"  # typed: xdotool drops some non-ASCII letters
    chosen.mkdir(parents=True)
    setting = sandbox.folder_setting
    app = start_panel(launch, sandbox)

    def open_dialog(folder_chosen: bool = False) -> str:
        app.click_folder_button(folder_chosen)
        dialog = wait_until(lambda: dialog_windows(sandbox), what="the folder dialog")[0]
        sandbox.run("xdotool", "windowfocus", "--sync", dialog)
        return dialog

    def wait_closed():
        wait_until(lambda: not dialog_windows(sandbox), what="the dialog to close")

    # The dialog belongs to the main window and keeps it waiting.
    dialog = open_dialog()
    transient = sandbox.run("xprop", "-id", dialog, "WM_TRANSIENT_FOR", "_NET_WM_STATE").stdout
    assert int(transient.split("#")[1].split()[0], 16) == int(app.window_id())
    assert "_NET_WM_STATE_MODAL" in transient

    # Cancelled: nothing is stored, and what is typed next goes to the search field.
    app.keys("key", "Escape")
    wait_closed()
    seen = len(app.log_messages())
    app.type_text("afterdialog")
    wait_until(lambda: searches_since(app, seen, "afterdialog"), what="a search typed after the dialog")
    assert app.has_focus()
    assert not setting.exists(), "a cancelled dialog must store nothing"

    # Accepted at once: the dialog opened in the home folder.
    open_dialog()
    app.keys("key", "alt+s")
    wait_closed()
    wait_until(lambda: setting.exists() and setting.read_text() == str(sandbox.home), what="home stored")

    # A folder typed into the location field comes back absolute.
    open_dialog(folder_chosen=True)
    app.keys("key", "ctrl+l")
    app.type_text(str(chosen))
    app.keys("key", "Return")
    wait_closed()
    wait_until(lambda: setting.read_text() == str(chosen), what="the typed folder stored")


def test_a_home_that_is_a_link_gives_no_dialog(launch, sandbox, tmp_path):
    real_home = tmp_path / "real-home"
    real_home.mkdir()
    linked_home = tmp_path / "linked-home"
    linked_home.symlink_to(real_home)
    app = start_panel(launch, sandbox, HOME=str(linked_home))

    app.click_folder_button()
    time.sleep(1.5)
    assert not dialog_windows(sandbox)
    assert not sandbox.folder_setting.exists()


def test_escape_hides_the_window_and_the_next_show_finds_the_page_as_left(launch, sandbox):
    chosen = sandbox.home / "Chosen Folder"
    chosen.mkdir()
    setting = sandbox.folder_setting
    setting.parent.mkdir(parents=True)
    setting.write_text(str(chosen))
    app = start_panel(launch, sandbox)

    app.keys("key", "Escape")
    app.wait_viewable(False)
    # The page was given the folder at load; with the file gone, only a page that stayed loaded still has it.
    setting.unlink()
    time.sleep(0.5)
    assert not app.is_viewable()

    app.summon()
    seen = len(app.log_messages())
    app.type_text("again")
    searched = wait_until(lambda: searches_since(app, seen, "again"), what="a search after showing again")
    assert searched[-1] == f'Search called: "again", folder="{chosen}"'



@pytest.fixture
def file_opener(sandbox: Sandbox) -> Path:
    """Makes the stand-in opener the desktop's default application for text files; yields the file of its records."""
    return sandbox.register_opener("fake-file-opener", ("text/plain",))


def test_ctrl_enter_opens_the_file_with_its_default_application_and_hides_the_panel(launch, sandbox, awkward_file,
                                                                                   file_opener):
    app = start_panel(launch, sandbox)
    search(app, "quarkfile", results=1)
    app.keys("key", "ctrl+Return")

    opened = wait_until(lambda: read_jsonl(file_opener), what="the default application")
    # GIO hands the file's URI to an application of %U as the local path it stands for.
    assert opened == [[str(awkward_file)]]
    app.wait_viewable(False)
    assert zombie_children(app) == []


def test_ctrl_c_copies_the_exact_path_and_says_so_briefly(launch, sandbox, awkward_file):
    app = start_panel(launch, sandbox)
    search(app, "quarkfile", results=1)
    panel_height = settled_shape_height(app)

    def clipboard() -> str:
        return sandbox.run("xclip", "-o", "-selection", "clipboard", check=False).stdout

    app.keys("key", "ctrl+c")
    wait_until(lambda: clipboard() == str(awkward_file), what="the path on the clipboard")
    # "Path copied" adds a line to the panel for about a second.
    wait_until(lambda: app.shape_height() > panel_height, what="the confirmation")
    wait_until(lambda: app.shape_height() == panel_height, timeout=5, what="the confirmation to go")

    app.keys("key", "ctrl+shift+c")
    wait_until(lambda: clipboard() == str(awkward_file.parent), what="the folder on the clipboard")


def test_a_name_that_is_not_utf8_is_copied_as_its_bytes_where_the_clipboard_allows(launch, sandbox):
    folder = sandbox.home / "Documents"
    folder.mkdir()
    path = os.fsencode(folder) + b"/quarkbyte\xfe.txt"
    Path(os.fsdecode(path)).write_text("nothing to see\n")
    app = start_panel(launch, sandbox)
    search(app, "quarkbyte", results=1)
    app.keys("key", "ctrl+c")

    def clipboard(target: str) -> bytes:
        return subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", target], env=sandbox.env(),
                              capture_output=True, timeout=30).stdout

    # Plain bytes where the reader asks for them, UTF-8 text with U+FFFD where it asks for text.
    wait_until(lambda: clipboard("text/plain") == path, what="the exact bytes on the clipboard")
    assert clipboard("UTF8_STRING") == path.replace(b"\xfe", "\ufffd".encode())


def wait_for_a_line_in_the_panel(app: AppProcess, panel_height: int, name: str):
    """A message line adds to the panel's height, and stays."""
    wait_until(lambda: app.shape_height() > panel_height, what="a message line in the panel")
    app.sandbox.screenshot(name)
    time.sleep(2)
    assert app.shape_height() > panel_height
    assert app.is_viewable()


def test_a_reveal_that_reaches_no_file_manager_nor_folder_handler_is_said(launch, sandbox, awkward_file):
    # Only what GIO needs of the system's data, and no application to open a folder with.
    data = sandbox.root / "data"
    data.mkdir()
    for folder in ("glib-2.0", "mime"):
        (data / folder).symlink_to(Path("/usr/share") / folder)
    app = start_panel(launch, sandbox, XDG_DATA_DIRS=str(data))
    search(app, "quarkfile", results=1)
    panel_height = settled_shape_height(app)
    app.keys("key", "Return")
    wait_for_a_line_in_the_panel(app, panel_height, "reveal-failed")


def test_a_folder_that_cannot_be_saved_is_said(launch, sandbox):
    sandbox.folder_setting.mkdir(parents=True)  # a new setting cannot take its place
    # Nothing is typed: the panel is its bar alone from the page's first shape on, so the height
    # cannot be caught before an emptied field's list has gone.
    app = launch(env=sandbox.env(GSETTINGS_BACKEND="memory"))
    app.wait_for_log("registerHotkey: hook.Start() done, ch not nil: true")
    app.summon()
    panel_height = wait_until(app.shape_height, timeout=30, what="the page's first shape")
    app.click_folder_button()
    dialog = wait_until(lambda: dialog_windows(sandbox), what="the folder dialog")[0]
    sandbox.run("xdotool", "windowfocus", "--sync", dialog)
    app.keys("key", "alt+s")
    wait_until(lambda: not dialog_windows(sandbox), what="the dialog to close")
    wait_for_a_line_in_the_panel(app, panel_height, "save-failed")
