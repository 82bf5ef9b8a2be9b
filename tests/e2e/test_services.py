"""Window, file-manager and folder services, driven through the real panel with real key presses."""

from __future__ import annotations

import json
import os
import subprocess
import time
from contextlib import contextmanager
from pathlib import Path
from urllib.parse import quote, unquote, unquote_to_bytes

import pytest
from Xlib import X
from Xlib.display import Display

import log_lines as L
from harness import AppProcess, Sandbox, wait_until

# A name that breaks naive URI building and naive command lines alike.
AWKWARD_FOLDER = "odd #1 %20 ünï"
AWKWARD_FILE = "-rf quarkfile.txt"


def start_panel(launch, sandbox: Sandbox, **env) -> AppProcess:
    """Starts an app of the test's own and shows its panel with the global chord."""
    # GTK's file chooser stores its view settings; keep them in memory, off the private bus.
    app = launch(env=sandbox.env(GSETTINGS_BACKEND="memory", **env))
    app.wait_armed()
    app.summon()
    app.bar_height = wait_until(app.shape_height, timeout=30, what="the page's first shape")
    return app


def searches_since(app: AppProcess, seen: int, query: str) -> list[str]:
    """This app's searches for query, in any folder, after log line `seen`."""
    return [line for line in app.log_messages()[seen:] if L.values_of(L.SEARCH_CALLED_IN, line)
            and L.values_of(L.SEARCH_CALLED_IN, line)[0] == L.quoted(query)]


def read_jsonl(path: Path) -> list:
    return [json.loads(line) for line in path.read_text().splitlines()] if path.exists() else []


def dialog_windows(sandbox: Sandbox) -> list[str]:
    return sandbox.run("xdotool", "search", "--onlyvisible", "--name", "^Choose folder$", check=False).stdout.split()


def zombie_children(app: AppProcess) -> list[str]:
    states = subprocess.run(["ps", "--ppid", str(app.pid), "-o", "stat=,comm="], capture_output=True,
                            text=True).stdout.splitlines()
    return [line for line in states if line.strip().startswith("Z")]


# A module's shared app: the tests up to the folder dialog's only type, reveal, open and copy. ----

@pytest.fixture(scope="module")
def shared_files(shared_sandbox: Sandbox) -> dict:
    documents = shared_sandbox.home / "Documents"
    awkward = documents / AWKWARD_FOLDER / AWKWARD_FILE
    awkward.parent.mkdir(parents=True)
    awkward.write_text("nothing to see\n")
    not_utf8 = {os.fsencode(documents) + b"/dup" + byte + b".txt" for byte in (b"\xfe", b"\xff")}
    byte_named = os.fsencode(documents) + b"/quarkbyte\xfe.txt"
    for path in (*not_utf8, byte_named):
        Path(os.fsdecode(path)).write_text("nothing to see\n")
    openers = {name: shared_sandbox.register_opener(name, mime_types)
               for name, mime_types in (("fake-folder-opener", ("inode/directory",)),
                                        ("fake-file-opener", ("text/plain",)))}
    return {"awkward": awkward, "not_utf8": not_utf8, "byte_named": byte_named, **openers}


@pytest.fixture
def awkward_file(shared_files) -> Path:
    return shared_files["awkward"]


def _records_from_now(record: Path) -> Path:
    record.unlink(missing_ok=True)
    return record


@pytest.fixture
def folder_opener(shared_files) -> Path:
    """The stand-in default handler for folders in the shared home; the file of its records."""
    return _records_from_now(shared_files["fake-folder-opener"])


@pytest.fixture
def file_opener(shared_files) -> Path:
    """The stand-in default application for text files in the shared home; the file of its records."""
    return _records_from_now(shared_files["fake-file-opener"])


def test_enter_reveals_an_awkward_name_in_the_file_manager(panel, awkward_file, shared_file_manager,
                                                           folder_opener):
    panel.search("quarkfile", results=1)
    panel.keys("key", "Return")

    calls = wait_until(lambda: read_jsonl(shared_file_manager), what="ShowItems call")
    assert calls == [{"method": "ShowItems", "uris": ["file://" + quote(str(awkward_file))], "startup_id": ""}]
    assert unquote(calls[0]["uris"][0]) == "file://" + str(awkward_file)
    # The panel makes way for the file manager, as a launcher does.
    panel.wait_viewable(False)
    assert not read_jsonl(folder_opener), "the fallback ran although the file manager answered"


def test_without_a_file_manager_the_parent_folder_is_opened(panel, awkward_file, folder_opener):
    panel.search("quarkfile", results=1)
    panel.keys("key", "Return")

    opened = wait_until(lambda: read_jsonl(folder_opener), what="the default folder handler")
    assert opened == [[str(awkward_file.parent)]]
    assert zombie_children(panel) == []
    panel.wait_viewable(False)


def test_a_file_manager_that_never_answers_gives_way_to_the_folder(panel, awkward_file, shared_hung_file_manager,
                                                                     folder_opener):
    panel.search("quarkfile", results=1)
    panel.keys("key", "Return")

    # D-Bus's own time-out would keep the user waiting 25 s.
    opened = wait_until(lambda: read_jsonl(folder_opener), timeout=8, what="the default folder handler")
    assert opened == [[str(awkward_file.parent)]]
    assert [call["method"] for call in read_jsonl(shared_hung_file_manager)] == ["ShowItems"]


def test_names_that_differ_only_in_bytes_that_are_not_utf8_reveal_their_own_file(panel, shared_files,
                                                                                   shared_file_manager):
    panel.search("dup", results=2)
    panel.keys("key", "Return")
    # The reveal sends the panel away; shown again, it holds the same list.
    panel.wait_viewable(False)
    panel.summon()
    panel.keys("key", "Down", "key", "Return")

    calls = wait_until(lambda: len(read_jsonl(shared_file_manager)) == 2 and read_jsonl(shared_file_manager),
                       what="two ShowItems calls")
    revealed = {unquote_to_bytes(call["uris"][0].removeprefix("file://")) for call in calls}
    assert revealed == shared_files["not_utf8"]


def test_ctrl_enter_opens_the_file_with_its_default_application_and_hides_the_panel(panel, awkward_file,
                                                                                   file_opener):
    panel.search("quarkfile", results=1)
    panel.keys("key", "ctrl+Return")

    opened = wait_until(lambda: read_jsonl(file_opener), what="the default application")
    # GIO hands the file's URI to an application of %U as the local path it stands for.
    assert opened == [[str(awkward_file)]]
    panel.wait_viewable(False)
    assert zombie_children(panel) == []


@contextmanager
def another_window(sandbox: Sandbox):
    """A plain window of another program, mapped on the sandbox's display; yields the connection and the window."""
    display = Display(sandbox.display)
    screen = display.screen()
    window = screen.root.create_window(10, 10, 300, 200, 0, screen.root_depth,
                                       background_pixel=screen.white_pixel)
    window.set_wm_name("another program")
    window.map()
    display.sync()
    try:
        yield display, window
    finally:
        window.destroy()
        display.close()


def test_the_panel_hides_when_another_window_takes_the_focus_not_for_a_keyboard_grab(panel):
    with another_window(panel.sandbox) as (display, window):
        # A program that grabs the keyboard for a moment (a desktop shell, as Super goes down) takes
        # no focus away: the panel stays, and the keys typed afterwards still reach its field.
        assert display.screen().root.grab_keyboard(True, X.GrabModeAsync, X.GrabModeAsync,
                                                   X.CurrentTime) == X.GrabSuccess
        display.sync()
        display.ungrab_keyboard(X.CurrentTime)
        display.sync()
        panel.search("grabbed", results=0)
        assert panel.is_viewable()

        # Another window taking the focus sends the panel away.
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        display.sync()
        panel.wait_viewable(False)


def clipboard(sandbox: Sandbox, target: str | None = None) -> bytes:
    return subprocess.run(["xclip", "-o", "-selection", "clipboard", *(["-t", target] if target else [])],
                          env=sandbox.env(), capture_output=True, timeout=30).stdout


def test_ctrl_c_copies_the_exact_path_and_says_so_briefly(panel, awkward_file):
    panel.search("quarkfile", results=1)
    panel_height = wait_until(panel.shape_height, what="the rows drawn")

    panel.keys("key", "ctrl+c")
    wait_until(lambda: clipboard(panel.sandbox) == os.fsencode(awkward_file), what="the path on the clipboard")
    # "Path copied" adds a line to the panel for about a second.
    wait_until(lambda: panel.shape_height() > panel_height, what="the confirmation")
    wait_until(lambda: panel.shape_height() == panel_height, timeout=5, what="the confirmation to go")

    panel.keys("key", "ctrl+shift+c")
    wait_until(lambda: clipboard(panel.sandbox) == os.fsencode(awkward_file.parent), what="the folder on the clipboard")


def test_a_name_that_is_not_utf8_is_copied_as_its_bytes_where_the_clipboard_allows(panel, shared_files):
    path = shared_files["byte_named"]
    panel.search("quarkbyte", results=1)
    panel.keys("key", "ctrl+c")

    # Plain bytes where the reader asks for them, UTF-8 text with U+FFFD where it asks for text.
    wait_until(lambda: clipboard(panel.sandbox, "text/plain") == path, what="the exact bytes on the clipboard")
    assert clipboard(panel.sandbox, "UTF8_STRING") == path.replace(b"\xfe", "\ufffd".encode())


# Tests that start an app of their own: its environment or its folder setting is theirs. ----------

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
    wait_until(app.has_focus, what="the keyboard back in the panel")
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
    app.wait_for_log(L.line(L.FOLDER_DIALOG_REFUSED, L.quoted(str(linked_home))))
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

    app.summon()
    seen = len(app.log_messages())
    app.type_text("again")
    searched = wait_until(lambda: searches_since(app, seen, "again"), what="a search after showing again")
    assert searched[-1] == L.search_called("again", str(chosen))



def wait_for_a_line_in_the_panel(app: AppProcess, panel_height: int, name: str):
    """A message line adds to the panel's height, and stays."""
    wait_until(lambda: app.shape_height() > panel_height, what="a message line in the panel")
    app.sandbox.screenshot(name)
    time.sleep(2)
    assert app.shape_height() > panel_height
    assert app.is_viewable()


def test_a_reveal_that_reaches_no_file_manager_nor_folder_handler_is_said(launch, sandbox):
    (sandbox.home / "Documents").mkdir()
    (sandbox.home / "Documents" / "quarkfile.txt").write_text("nothing to see\n")
    # Only what GIO needs of the system's data, and no application to open a folder with.
    data = sandbox.root / "data"
    data.mkdir()
    for folder in ("glib-2.0", "mime"):
        (data / folder).symlink_to(Path("/usr/share") / folder)
    app = start_panel(launch, sandbox, XDG_DATA_DIRS=str(data))
    app.search("quarkfile", results=1)
    panel_height = app.shape_height()
    app.keys("key", "Return")
    wait_for_a_line_in_the_panel(app, panel_height, "reveal-failed")


def test_a_folder_that_cannot_be_saved_is_said(launch, sandbox):
    sandbox.folder_setting.mkdir(parents=True)  # a new setting cannot take its place
    app = start_panel(launch, sandbox)
    app.click_folder_button()
    dialog = wait_until(lambda: dialog_windows(sandbox), what="the folder dialog")[0]
    sandbox.run("xdotool", "windowfocus", "--sync", dialog)
    app.keys("key", "alt+s")
    wait_until(lambda: not dialog_windows(sandbox), what="the dialog to close")
    wait_for_a_line_in_the_panel(app, app.bar_height, "save-failed")
