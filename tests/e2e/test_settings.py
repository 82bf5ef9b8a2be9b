"""The search settings: the view in the panel, reached and left by keyboard; the folders, exclusions
and switches they hold, followed by lintrove-search and by the app's index alike."""

from __future__ import annotations

import json
import os
import subprocess

import pytest

import log_lines as L
from harness import BUILD, debug_log_of, wait_until
from test_shell import launch_probe, probe_reports

CLI = BUILD / "lintrove-search"


def test_settings_view_opens_by_keyboard_and_escape_closes_it(launch, sandbox):
    for folder in ("Desktop", "Documents", "Downloads"):
        (sandbox.home / folder).mkdir()
    app = launch()
    app.wait_armed()
    app.summon()
    # Without a compositor the window is cut to the panel, whose height shows what it holds.
    closed = wait_until(app.shape_height, what="the window cut to the panel")
    sandbox.screenshot("settings-1-hint")

    app.keys("key", "ctrl+comma")
    opened = wait_until(lambda: (app.shape_height() or 0) > closed + 100 and app.shape_height(),
                        what="the settings view in the panel")
    sandbox.screenshot("settings-2-open")
    # Tab goes round the view's controls; the panel stays as it is.
    app.keys("key", "Tab", "key", "Tab")
    assert app.shape_height() == opened

    app.keys("key", "Escape")
    wait_until(lambda: (app.shape_height() or opened) < opened, what="the view closed")
    assert app.is_viewable()
    # Back in the field, Escape hides the window as ever.
    app.keys("key", "Escape")
    app.wait_viewable(False)


# Two searched folders, one inside the other, and a third beside them with a folder never searched;
# a hidden file and one that an ignore rule leaves out.
SETTINGS_TREE = {
    "src/report.c": "int report;\n",
    "src/inner/report-inner.md": "inner\n",
    "src/.hidden-report": "hidden\n",
    "src/.ignore": "ignored-*\n",
    "src/ignored-report.txt": "ignored\n",
    "papers/report.pdf": "pdf\n",
    "papers/old/report-old.pdf": "old\n",
    "Documents/report-default.txt": "default\n",
}


def settings_home(home, hidden=False, ignored=False):
    for relative, text in SETTINGS_TREE.items():
        path = home / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    settings = home / ".config" / "lintrove" / "settings.json"
    settings.parent.mkdir(parents=True, exist_ok=True)
    settings.write_text(json.dumps({
        "folders": [str(home / "src"), str(home / "src/inner"), str(home / "papers")],
        "excludedFolders": [str(home / "papers/old")],
        "hiddenFiles": hidden,
        "ignoredFiles": ignored,
    }))
    return settings


def cli_paths(sandbox, query):
    done = subprocess.run([str(CLI), query], env=sandbox.env(), capture_output=True, timeout=60)
    assert done.returncode == 0, done.stderr
    paths = [record["path"] for record in json.loads(done.stdout) or []]
    assert len(paths) == len(set(paths)), "no path twice"
    return {os.path.relpath(path, sandbox.home) for path in paths}, done.stderr.decode()


@pytest.mark.no_display
@pytest.mark.parametrize("hidden, ignored, more", [
    (False, False, set()),
    (True, False, {"src/.hidden-report"}),
    (False, True, {"src/ignored-report.txt"}),
])
def test_lintrove_search_looks_where_the_settings_say(home_only, hidden, ignored, more):
    settings_home(home_only.home, hidden, ignored)
    found, _ = cli_paths(home_only, "report")
    assert found == {"src/report.c", "src/inner/report-inner.md", "papers/report.pdf"} | more


@pytest.mark.no_display
def test_a_damaged_settings_file_is_said_and_left_as_it_is(home_only):
    settings = settings_home(home_only.home)
    settings.write_text('{"folders": "not a list"')
    found, stderr = cli_paths(home_only, "report")
    assert found == {"Documents/report-default.txt"}  # the default folders
    assert stderr.startswith(f"Warning: {settings} is not used: ")
    assert settings.read_text() == '{"folders": "not a list"'


def test_the_app_searches_the_scope_of_its_settings(launch, sandbox):
    settings_home(sandbox.home, hidden=True)
    expected, _ = cli_paths(sandbox, "report")
    assert "src/.hidden-report" in expected
    debug_log_of(sandbox.env()).unlink()  # the lines below are the app's

    app = launch_probe(launch, sandbox, "--path", "/#searches")
    probe_reports(app, "searches-done", timeout=90)
    for report in probe_reports(app, "searched"):
        if report["query"] == "report":
            records = report["answer"]["records"]
            assert {os.path.relpath(record["path"], sandbox.home) for record in records} == expected
    messages = [line[9:] for line in debug_log_of(sandbox.env()).read_text(errors="replace").splitlines()]
    assert any(L.values_of(L.NAMES_FROM_INDEX, line) for line in messages)
