"""lintrove-search: the scripting entry prints exactly what the page would receive."""

from __future__ import annotations

import json
import os
import shutil
import stat
import subprocess
from urllib.parse import unquote_to_bytes

import pytest

import log_lines as L
from harness import BUILD, debug_log_of

CLI = BUILD / "lintrove-search"
pytestmark = pytest.mark.no_display


def cli_env(home) -> dict:
    return {"PATH": "/usr/bin:/bin", "HOME": str(home), "USER": "nobody", "LANG": "C.UTF-8"}


def search(*args, home, cwd=None, executable=CLI, timeout=60, **env):
    return subprocess.run([str(executable), *args], env={**cli_env(home), **env}, cwd=cwd,
                          capture_output=True, timeout=timeout)


def make_home(tmp_path):
    home = tmp_path / "home"
    (home / "Documents" / "node_modules").mkdir(parents=True)
    (home / "Downloads").mkdir()
    (home / "Documents" / "Config.txt").write_text("nothing\n")
    (home / "Downloads" / "notes.md").write_text("intro\n  set config=1  \n")
    (home / "Documents" / "node_modules" / "config.js").write_text("config\n")
    (tmp_path / "elsewhere").mkdir()
    (tmp_path / "elsewhere" / "config.ini").write_text("x\n")
    return home


def test_prints_the_answer_for_the_default_folders_as_json(tmp_path):
    home = make_home(tmp_path)
    done = search("CONFIG", home=home)
    assert done.returncode == 0
    assert done.stdout.endswith(b"]\n")
    records = json.loads(done.stdout)
    assert records == [
        {"path": f"{home}/Documents/Config.txt", "name": "Config.txt",
         "dir": f"{home}/Documents", "snippet": ""},
        {"path": f"{home}/Downloads/notes.md", "name": "notes.md",
         "dir": f"{home}/Downloads", "snippet": "set config=1"},
    ]
    assert list(records[0]) == ["path", "name", "dir", "snippet"]


def test_blank_nothing_and_a_chosen_folder(tmp_path):
    home = make_home(tmp_path)
    assert search("   ", home=home).stdout == b"[]\n"
    assert search("zzqx", home=home).stdout == b"null\n"
    chosen = search("config", str(tmp_path / "elsewhere"), home=home)
    assert [r["name"] for r in json.loads(chosen.stdout)] == ["config.ini"]
    for done in (search("   ", home=home), search("zzqx", home=home)):
        assert done.returncode == 0


def test_finds_the_tool_beside_itself_however_it_was_started(tmp_path):
    home = make_home(tmp_path)
    relative = search("config", home=home, cwd=BUILD, executable="./lintrove-search")
    assert len(json.loads(relative.stdout)) == 2

    # A copy without binary/rg beside it runs the system's ripgrep, never a program planted below
    # the working directory.
    lone = tmp_path / "lone" / "lintrove-search"
    lone.parent.mkdir()
    shutil.copy(CLI, lone)
    planted = tmp_path / "cwd" / "binary" / "rg"
    planted.parent.mkdir(parents=True)
    planted.write_text(f"#!/bin/sh\ntouch {tmp_path}/planted-ran\n")
    planted.chmod(0o755)
    fallback = search("config", home=home, cwd=planted.parent.parent, executable=lone)
    assert len(json.loads(fallback.stdout)) == 2
    assert not (tmp_path / "planted-ran").exists()
    assert L.line(L.TOOL_FALLBACK, L.quoted("/usr/bin/rg")).encode() in debug_log_of(cli_env(home)).read_bytes()


@pytest.mark.parametrize("kind", ["fifo", "device"])
def test_a_folder_that_is_no_directory_gives_no_hits_at_once(tmp_path, kind):
    home = make_home(tmp_path)
    folder = tmp_path / "fifo"
    if kind == "fifo":
        os.mkfifo(folder)
    else:
        folder = "/dev/zero"
    done = search("needle", str(folder), home=home, timeout=20)  # would never end if the tool read it
    assert (done.returncode, done.stdout) == (0, b"null\n")
    log = debug_log_of(cli_env(home)).read_bytes()
    assert L.line(L.SEARCH_FOLDER_NOT_DIRECTORY, L.quoted(str(folder))).encode() in log


def test_a_long_matching_line_shows_the_words_around_its_match(tmp_path):
    """Prose comes in long lines; the match lies past what the tool prints of this one."""
    home = make_home(tmp_path)
    words = " ".join(f"word{index}" for index in range(300))
    line = f"{words} and the quarterly budget review, {words}"
    (home / "Documents" / "essay.txt").write_text(f"Title\n{line}\n")
    records = json.loads(search("quarterly budget", home=home).stdout)
    snippet = records[0]["snippet"]
    assert snippet.startswith("\u2026") and snippet.endswith("\u2026")
    assert "word299 and the quarterly budget review, word0" in snippet
    assert len(snippet) <= 122
    # The words are the line's own, cut between words.
    assert f" {snippet[1:-1]} " in f" {line} "


def test_a_search_tool_that_fails_is_said_not_printed_as_nothing_found(tmp_path):
    home = make_home(tmp_path)
    copy = tmp_path / "app" / "lintrove-search"
    (copy.parent / "binary").mkdir(parents=True)
    shutil.copy(CLI, copy)
    tool = copy.parent / "binary" / "rg"
    tool.write_text("#!/bin/sh\necho 'error: the disk is on fire' >&2\nexit 2\n")
    tool.chmod(0o755)
    done = search("config", home=home, executable=copy)
    assert (done.returncode, done.stdout) == (1, b"")
    assert done.stderr == b"lintrove-search: the search tool failed: the disk is on fire\n"


def test_usage_on_help_and_on_a_missing_query(tmp_path):
    for flag in ("--help", "-h"):
        done = search(flag, home=tmp_path)
        assert (done.returncode, done.stderr) == (0, b"")
        assert done.stdout.startswith(b"usage: lintrove-search [--] QUERY [FOLDER...]\n")
    done = search(home=tmp_path)
    assert done.returncode == 2
    assert done.stderr.startswith(b"usage: lintrove-search [--] QUERY [FOLDER...]\n")
    # After "--" every word is the query's or a folder's, the usage's own included; quoted, a
    # leading "-" is literal.
    home = make_home(tmp_path)
    (home / "Documents" / "--help.txt").write_text("x\n")
    found = search("--", '"--help"', home=home)
    assert [record["name"] for record in json.loads(found.stdout)] == ["--help.txt"]


def test_the_debug_log_is_private_to_the_user(tmp_path):
    home = make_home(tmp_path)
    search("config", home=home)
    log = debug_log_of(cli_env(home))
    assert f" {L.search_called('config', '')}\n".encode() in log.read_bytes()
    assert stat.S_IMODE(log.stat().st_mode) == 0o600
    for folder in (log.parent, log.parent.parent):  # lintrove/ and the state folder it made
        assert stat.S_IMODE(folder.stat().st_mode) == 0o700

    # A relative XDG_STATE_HOME is not a folder of the user's: the default stands.
    search("relative", home=home, cwd=tmp_path, XDG_STATE_HOME="state")
    assert f" {L.search_called('relative')}\n".encode() in log.read_bytes()
    assert not (tmp_path / "state").exists()


def test_the_log_names_the_tool_before_each_search_and_a_blank_query_only_as_called(tmp_path):
    home = make_home(tmp_path)
    for query in ("   ", "zzqx"):
        search(query, home=home)
    messages = [line[9:] for line in debug_log_of(cli_env(home)).read_text().splitlines()]
    located = L.line(L.TOOL_LOCATED, L.quoted(str(BUILD)), L.quoted(f"{BUILD}/binary/rg"))
    assert messages[:2] == [located, L.search_called("   ")]
    assert messages[2:5] == [located, L.search_called("zzqx"), L.search_called("zzqx", "")]
    assert messages[-1] == L.search_done(0)


def test_a_fifo_at_the_logs_name_blocks_nothing(tmp_path):
    home = make_home(tmp_path)
    log = debug_log_of(cli_env(home))
    log.parent.mkdir(parents=True)
    os.mkfifo(log)
    for query in ("   ", "config"):
        done = search(query, home=home, timeout=10)
        assert done.returncode == 0


def test_names_that_are_not_utf8_stay_apart_and_exact(tmp_path):
    home = tmp_path / "home"
    (home / "Documents").mkdir(parents=True)
    names = [b"dup\xfe.txt", b"dup\xff.txt", b"two\nlines dup.txt"]
    for name in names:
        (home / "Documents").joinpath(os.fsdecode(name)).write_text("x\n")
    records = json.loads(search("dup", home=home).stdout)
    exact = sorted(unquote_to_bytes(r["uri"][len("file://"):]) if "uri" in r else os.fsencode(r["path"])
                   for r in records)
    assert exact == sorted(os.fsencode(home / "Documents") + b"/" + name for name in names)
    assert sorted(r["name"] for r in records) == ["dup\ufffd.txt", "dup\ufffd.txt", "two\nlines dup.txt"]


def test_default_folders_are_the_users_own_folders(tmp_path):
    home = tmp_path / "home"
    for folder in ("Schreibtisch", "Dokumente", "Downloads", "Elsewhere"):
        (home / folder).mkdir(parents=True)
        (home / folder / f"{folder}-lanternfish.txt").write_text("x\n")
    (home / "top-lanternfish.txt").write_text("x\n")
    (home / ".config").mkdir()
    # Localized names; no downloads entry (its English name stands); "$HOME" disables a folder.
    (home / ".config" / "user-dirs.dirs").write_text(
        'XDG_DESKTOP_DIR="$HOME/Schreibtisch"\nXDG_DOCUMENTS_DIR="$HOME/Dokumente"\n'
        'XDG_MUSIC_DIR="$HOME/Elsewhere"\n')
    found = {record["name"] for record in json.loads(search("lanternfish", home=home).stdout)}
    assert found == {"Schreibtisch-lanternfish.txt", "Dokumente-lanternfish.txt",
                     "Downloads-lanternfish.txt"}

    (home / ".config" / "user-dirs.dirs").write_text(
        'XDG_DESKTOP_DIR="$HOME/"\nXDG_DOCUMENTS_DIR="$HOME/Dokumente"\nXDG_DOWNLOAD_DIR="$HOME/Dokumente"\n')
    found = [record["name"] for record in json.loads(search("lanternfish", home=home).stdout)]
    assert found == ["Dokumente-lanternfish.txt"]  # no home-wide search; one folder searched once
