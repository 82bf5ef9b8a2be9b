"""lintrove-search: the scripting entry prints exactly what the page would receive."""

from __future__ import annotations

import json
import shutil
import subprocess

from harness import BUILD, DEBUG_LOG

CLI = BUILD / "lintrove-search"


def search(*args, home, cwd=None, executable=CLI):
    env = {"PATH": "/usr/bin:/bin", "HOME": str(home), "USER": "nobody", "LANG": "C.UTF-8"}
    return subprocess.run([str(executable), *args], env=env, cwd=cwd, capture_output=True,
                          timeout=60)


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

    # A copy without binary/rg beside it falls back to ./binary/rg below the working directory.
    lone = tmp_path / "lone" / "lintrove-search"
    lone.parent.mkdir()
    shutil.copy(CLI, lone)
    log_size = DEBUG_LOG.stat().st_size if DEBUG_LOG.exists() else 0
    fallback = search("config", home=home, cwd=BUILD, executable=lone)
    assert len(json.loads(fallback.stdout)) == 2
    with open(DEBUG_LOG, "rb") as log:
        log.seek(log_size)
        assert b'rg not found at exeDir, fallback to "./binary/rg"' in log.read()

    nowhere = search("config", home=home, cwd=tmp_path, executable=lone)
    assert (nowhere.returncode, nowhere.stdout) == (0, b"null\n")


def test_usage_error_without_a_query(tmp_path):
    done = search(home=tmp_path)
    assert done.returncode == 2
    assert b"usage: lintrove-search QUERY [FOLDER]" in done.stderr
