"""The name index follows a changing tree: after every change its list equals ripgrep's own."""

from __future__ import annotations

import json
import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import threading
import time
from pathlib import Path

import pytest

import log_lines as L
from harness import BUILD, _stop_group

PROBE = BUILD / "lintrove-index-probe"
pytestmark = pytest.mark.no_display
RG = BUILD / "binary" / "rg"


class IndexProbe:
    """lintrove-index-probe on some folders; its log lines are kept as they come."""

    def __init__(self, folders, *options, run_as=(), env=None):
        self.folders = [str(folder) for folder in folders]
        self.run_as = list(run_as)
        self.env = env
        self.proc = subprocess.Popen([*self.run_as, str(PROBE), *options, *self.folders], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True,
                                     env=env)
        self.log: list[str] = []
        self._reader = threading.Thread(target=self._read_log, daemon=True)
        self._reader.start()

    def _read_log(self):
        for line in self.proc.stderr:
            self.log.append(line.decode(errors="replace").rstrip("\n"))

    def _ask(self, command: bytes) -> bytes:
        self.proc.stdin.write(command + b"\n")
        self.proc.stdin.flush()
        return self.proc.stdout.readline()

    def list(self, command: bytes = b"list") -> set[bytes]:
        head = self._ask(command)
        assert head.startswith(b"LIST "), head
        body = self.proc.stdout.read(int(head.split()[1]))
        return set(body.split(b"\0")[:-1])

    def show(self):
        assert self._ask(b"show") == b"OK\n"

    def rules(self) -> list[str]:
        """The arguments by which the search, and thus the index, runs ripgrep."""
        return json.loads(self._ask(b"rules"))

    def stop(self):
        _stop_group(self.proc)


def rg_files(folders, rules, run_as=(), env=None) -> set[bytes]:
    existing = [str(folder) for folder in folders if Path(folder).is_dir()]
    if not existing:
        return set()
    done = subprocess.run([*run_as, str(RG), "--files", "--null", *rules, "--", *existing],
                          capture_output=True, env=env)
    return set(done.stdout.split(b"\0")[:-1])


def assert_follows(probe: IndexProbe, within: float = 1.0, before_each_look=None):
    """The index's list equals ripgrep's listing within `within` seconds."""
    deadline = time.monotonic() + within
    rules = probe.rules()
    while True:
        if before_each_look:
            before_each_look()
        expected, listed = rg_files(probe.folders, rules, probe.run_as, probe.env), probe.list()
        if listed == expected:
            return
        if time.monotonic() > deadline:
            pytest.fail(f"index differs from ripgrep: missing {sorted(expected - listed)[:5]}, "
                        f"extra {sorted(listed - expected)[:5]}")
        time.sleep(0.05)


def write(path: Path, text: str = "x\n"):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)


@pytest.fixture
def home(tmp_path):
    home = tmp_path / "home"
    write(home / "Documents" / "report.txt")
    write(home / "Documents" / "Notes" / "Plan.md")
    write(home / "Downloads" / "setup.sh")
    (home / "Documents" / "empty").mkdir()
    return home


@pytest.fixture
def probes():
    started: list[IndexProbe] = []

    def start(folders, *options, run_as=(), env=None):
        probe = IndexProbe(folders, *options, run_as=run_as, env=env)
        started.append(probe)
        return probe

    yield start
    for probe in started:
        probe.stop()


def roots_of(home: Path):
    return [home / "Desktop", home / "Documents", home / "Downloads"]


@pytest.mark.parametrize("mechanism", [(), ("--inotify",)], ids=["best", "inotify"])
def test_the_index_follows_a_changing_tree(home, tmp_path, probes, mechanism):
    docs, downloads = home / "Documents", home / "Downloads"
    probe = probes(roots_of(home), *mechanism)
    assert_follows(probe, within=10)

    steps = {
        "files created": lambda: [write(docs / "a.txt"), write(docs / "empty" / "first.txt"),
                                  write(downloads / "Notes.PDF")],
        "a file deleted and one renamed": lambda: [(docs / "a.txt").unlink(),
                                                   (docs / "report.txt").rename(docs / "final report.txt")],
        "a folder renamed": lambda: (docs / "Notes").rename(docs / "Ideas"),
        "a deep tree made at once": lambda: make_deep_tree(docs / "deep"),
        "a folder moved in from outside": lambda: move_in(tmp_path / "outside", docs / "moved"),
        "the folder moved out again": lambda: shutil.move(docs / "moved", tmp_path / "gone"),
        "a project with ignore rules": lambda: make_project(docs / "proj"),
        "a rule added": lambda: write(docs / "proj" / ".gitignore", "build/\n*.log\n"),
        "a rule rewritten in place": lambda: write(docs / "proj" / ".gitignore", "*.log\n"),
        "an .ignore file in a root": lambda: write(downloads / ".ignore", "setup*\n"),
        "the .ignore file removed": lambda: (downloads / ".ignore").unlink(),
        "the rule file removed": lambda: (docs / "proj" / ".gitignore").unlink(),
        "node_modules folders": lambda: [write(docs / "app" / "node_modules" / "pkg" / "index.js"),
                                         write(docs / "app" / "src" / "node_modules" / "x.js"),
                                         write(docs / "app" / "main.js")],
        "hidden files and folders": lambda: [write(docs / ".secret"), write(docs / ".cache" / "blob"),
                                             write(docs / "app" / ".env")],
        "a root made": lambda: [write(home / "Desktop" / "todo.txt"),
                                write(home / "Desktop" / "pics" / "cat.png")],
        "odd names": lambda: [write(Path(os.fsdecode(bytes(docs) + b"/bad\xfe name.txt"))),
                              write(docs / "line\nfeed" / "inside.txt")],
        "a root removed": lambda: shutil.rmtree(home / "Desktop"),
    }
    for step, change in steps.items():
        change()
        try:
            assert_follows(probe)
        except BaseException as failure:
            raise AssertionError(f"after step '{step}'") from failure


def make_deep_tree(top: Path):
    """mkdir -p of a deep tree, then many files in every level right after."""
    levels = [top]
    for name in "abcde":
        levels.append(levels[-1] / name)
    levels[-1].mkdir(parents=True)
    for level in levels:
        for i in range(40):
            (level / f"file{i}.txt").write_text("x")


def move_in(outside: Path, inside: Path):
    write(outside / "one.txt")
    write(outside / "inner" / "two.txt")
    shutil.move(outside, inside)


def make_project(project: Path):
    (project / ".git").mkdir(parents=True)
    write(project / "src" / "main.c")
    write(project / "build" / "main.o")
    write(project / "run.log")


def test_a_burst_that_overflows_the_queue_ends_in_a_correct_index(home, probes):
    probe = probes(roots_of(home))
    assert_follows(probe, within=10)
    # Paused, the index cannot read notices, so a burst fills the kernel's queue.
    os.kill(probe.proc.pid, signal.SIGSTOP)
    try:
        burst = home / "Documents" / "Notes"
        for i in range(20000):
            (burst / f"f{i}").touch()
    finally:
        os.kill(probe.proc.pid, signal.SIGCONT)
    assert_follows(probe, within=10)
    assert L.line(L.INDEX_RELISTED_ALL, "the system dropped notices of change") in probe.log


def test_when_watches_run_out_unwatched_folders_are_checked_when_the_window_shows(home, probes):
    docs = home / "Documents"
    for i in range(12):
        write(docs / f"folder{i}" / "inner" / "kept.txt")
    probe = probes(roots_of(home), "--watch-limit", "12")
    assert_follows(probe, within=10)
    assert any(line.startswith(L.line(L.INDEX_FELL_BACK, "watch limit of 9 folders reached")) for line in probe.log)

    for i in range(12):
        write(docs / f"folder{i}" / "inner" / "new.txt")
        (docs / f"folder{i}" / "inner" / "kept.txt").unlink()
    write(docs / "folder3" / "inner" / ".gitignore", "*.txt\n")
    (docs / "folder5" / ".git").mkdir()
    write(docs / "folder5" / ".gitignore", "inner/\n")
    assert_follows(probe, before_each_look=probe.show)


@pytest.fixture
def ramfs(home):
    """A ramfs inside the tree: its folders give fanotify no file handles."""
    if os.geteuid() != 0:
        pytest.skip("mounting a ramfs needs root")
    mount_point = home / "Documents" / "ram"
    mount_point.mkdir()
    if subprocess.run(["mount", "-t", "ramfs", "ramfs", str(mount_point)]).returncode != 0:
        pytest.skip("this machine lets no ramfs be mounted")
    yield mount_point
    subprocess.run(["umount", "-l", str(mount_point)], check=True)


def test_folders_without_file_handles_are_followed(home, ramfs, probes):
    write(ramfs / "before.txt")
    write(ramfs / "inner" / "deep.txt")
    probe = probes(roots_of(home))
    assert_follows(probe, within=10)
    steps = {
        "files created": lambda: [write(ramfs / "new.txt"), write(ramfs / "inner" / "new.md")],
        "a folder made": lambda: write(ramfs / "made" / "in.txt"),
        "a file deleted and one renamed": lambda: [(ramfs / "new.txt").unlink(),
                                                   (ramfs / "before.txt").rename(ramfs / "after.txt")],
        "a folder removed": lambda: shutil.rmtree(ramfs / "inner"),
        "a rule added": lambda: write(ramfs / ".ignore", "made/\n"),
    }
    for step, change in steps.items():
        change()
        try:
            assert_follows(probe)
        except BaseException as failure:
            raise AssertionError(f"after step '{step}'") from failure
    assert any(line.startswith(L.prefix(L.INDEX_WATCHED_OTHERWISE)) and "no file handles" in line
               for line in probe.log), probe.log


@pytest.fixture
def unprivileged():
    """A user that permissions hold for, and a folder of its own: this user when it is not root,
    else nobody (root reads every folder whatever its mode)."""
    top = Path(tempfile.mkdtemp(prefix="lintrove-perm-"))
    run_as = []
    if os.geteuid() == 0:
        nobody = pwd.getpwnam("nobody")
        os.chown(top, nobody.pw_uid, nobody.pw_gid)
        top.chmod(0o755)
        run_as = ["runuser", "-u", "nobody", "--"]
    yield run_as, top
    for folder, _, _ in os.walk(top):
        os.chmod(folder, 0o755)
    shutil.rmtree(top)


@pytest.mark.parametrize("mechanism", [(), ("--inotify",)], ids=["best", "inotify"])
def test_the_index_follows_permission_changes(unprivileged, probes, mechanism):
    run_as, top = unprivileged
    docs = top / "Documents"
    for name in ["open/a.txt", "open/sub/c.txt", "locked/b.txt", "rules/kept.txt", "rules/gone.log"]:
        write(docs / name)
    write(docs / "rules" / ".gitignore", "*.log\n")
    (docs / "rules" / ".git").mkdir()
    (docs / "locked").chmod(0)
    if os.geteuid() == 0:
        for folder, names, files in os.walk(top):
            for name in names + files:
                os.lchown(Path(folder) / name, pwd.getpwnam("nobody").pw_uid, -1)
    probe = probes([docs], *mechanism, run_as=run_as)
    assert_follows(probe, within=10)

    steps = {
        "a locked folder opened": lambda: (docs / "locked").chmod(0o755),
        "an open folder locked": lambda: (docs / "open").chmod(0),
        "it opened again": lambda: (docs / "open").chmod(0o755),
        "a folder that can be entered but not read": lambda: (docs / "open").chmod(0o311),
        "a folder that can be read but not entered": lambda: [(docs / "open").chmod(0o755),
                                                               (docs / "open" / "sub").chmod(0o644)],
        "an ignore file made unreadable": lambda: (docs / "rules" / ".gitignore").chmod(0),
        "it made readable again": lambda: (docs / "rules" / ".gitignore").chmod(0o644),
        "the chosen folder itself locked": lambda: docs.chmod(0),
        "and opened": lambda: docs.chmod(0o755),
    }
    for step, change in steps.items():
        change()
        try:
            assert_follows(probe)
        except BaseException as failure:
            raise AssertionError(f"after step '{step}'") from failure


def test_rules_from_above_the_chosen_folder_are_followed(tmp_path, probes):
    home, config = tmp_path / "home", tmp_path / "config"
    repo = home / "repo"
    chosen = repo / "docs" / "chosen"
    for name in ["a.txt", "b.log", "c.tmp", "d.bak", "e.md", "f.csv", "inner/g.log"]:
        write(chosen / name)
    (repo / ".git" / "info").mkdir(parents=True)
    env = {**os.environ, "HOME": str(home), "XDG_CONFIG_HOME": str(config)}
    env.pop("GIT_CONFIG_GLOBAL", None)
    env.pop("RIPGREP_CONFIG_PATH", None)
    probe = probes([chosen], env=env)
    assert_follows(probe, within=10)

    steps = {
        "the repository's .gitignore": lambda: write(repo / ".gitignore", "*.log\n"),
        "its excludes": lambda: write(repo / ".git" / "info" / "exclude", "*.tmp\n"),
        "the user's global excludes": lambda: write(config / "git" / "ignore", "*.bak\n"),
        "an .ignore file two folders up": lambda: write(repo / ".ignore", "*.md\n"),
        "excludes named in ~/.gitconfig": lambda: [write(home / "my-excludes", "*.csv\n"),
                                                  write(home / ".gitconfig", "[core]\n\texcludesFile = ~/my-excludes\n")],
        "the excludes rewritten": lambda: write(home / "my-excludes", "*.txt\n"),
        "the .gitignore rewritten": lambda: write(repo / ".gitignore", "inner/\n"),
        ".git removed": lambda: shutil.rmtree(repo / ".git"),
        ".git made again": lambda: (repo / ".git").mkdir(),
        "the global excludes removed": lambda: (config / "git" / "ignore").unlink(),
    }
    for step, change in steps.items():
        change()
        try:
            assert_follows(probe)
        except BaseException as failure:
            raise AssertionError(f"after step '{step}'") from failure


def test_a_folder_above_the_chosen_one_renamed(tmp_path, probes):
    chosen = tmp_path / "a" / "b" / "c" / "Documents"
    write(chosen / "report.txt")
    write(chosen / "inner" / "plan.md")
    probe = probes([chosen])
    assert_follows(probe, within=10)

    steps = {
        "renamed": lambda: (tmp_path / "a").rename(tmp_path / "a2"),
        "another tree made at the old path": lambda: write(chosen / "other.txt"),
        "that tree moved away": lambda: (tmp_path / "a").rename(tmp_path / "a3"),
        "renamed back": lambda: (tmp_path / "a2").rename(tmp_path / "a"),
    }
    for step, change in steps.items():
        change()
        try:
            assert_follows(probe)
        except BaseException as failure:
            raise AssertionError(f"after step '{step}'") from failure
