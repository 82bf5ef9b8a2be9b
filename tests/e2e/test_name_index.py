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


class Storm:
    """Random changes of every kind the index must follow, from one seed, in a tree below
    `chosen`: files and folders made, moved and deleted, ignore rules in it and above it, git
    repositories, permissions, and names ripgrep passes over. `fixed` paths are never moved or
    deleted (a mount point)."""

    NAMES = ["a.txt", "b.log", "notes.md", "build", "tmp1", "keep.log", ".hidden", "node_modules",
             "x y.txt", "Ünï.txt", "sub", "deep"]
    PATTERNS = ["*.log", "build/", "tmp*", "!keep.log", "sub/", "*.md", "/deep", "*.txt"]

    def __init__(self, seed: int, chosen: Path, above: list[Path], fixed: set[Path], permissions: bool):
        import random
        self.rng = random.Random(seed)
        self.chosen, self.above, self.fixed, self.permissions = chosen, above, fixed, permissions
        self.done: list[str] = []

    def folders(self) -> list[Path]:
        found = []
        for folder, names, _ in os.walk(self.chosen):
            found.append(Path(folder))
            names.sort()
        return found

    def files(self) -> list[Path]:
        return [Path(folder) / name for folder, _, names in os.walk(self.chosen) for name in sorted(names)]

    def movable(self, paths):
        return [p for p in paths if p != self.chosen and not any(p == f or f.is_relative_to(p) for f in self.fixed)]

    def rules(self) -> str:
        return "".join(f"{p}\n" for p in self.rng.sample(self.PATTERNS, self.rng.randint(1, 3)))

    def step(self):
        rng = self.rng
        folders, files = self.folders(), self.files()
        folder = rng.choice(folders)
        kind = rng.choice(["file", "file", "delete", "rename", "folder", "remove folder", "move folder",
                           "rule", "rule removed", "repository", "rule above", "chmod"])
        if kind == "file":
            target = folder / rng.choice(self.NAMES)
            if not target.is_dir():
                target.write_text("x\n")
        elif kind == "delete" and files:
            target = rng.choice(files)
            target.unlink()
        elif kind == "rename" and files:
            target, into = rng.choice(files), rng.choice(folders) / rng.choice(self.NAMES)
            if not into.exists():
                shutil.move(target, into)  # a copy where it crosses into or out of a mount
        elif kind == "folder":
            target = folder / rng.choice(self.NAMES) / rng.choice(self.NAMES)
            if not target.parent.exists():
                target.parent.mkdir()
                target.write_text("x\n")
        elif kind == "remove folder" and self.movable(folders):
            target = rng.choice(self.movable(folders))
            shutil.rmtree(target)
        elif kind == "move folder" and self.movable(folders):
            target = rng.choice(self.movable(folders))
            into = rng.choice([f for f in folders if not f.is_relative_to(target)]) / rng.choice(self.NAMES)
            if not into.exists():
                shutil.move(target, into)  # a copy where it crosses into or out of a mount
        elif kind == "rule":
            target = folder / rng.choice([".gitignore", ".ignore", ".rgignore"])
            target.write_text(self.rules())
        elif kind == "rule removed":
            rules = [f for f in files if f.name in (".gitignore", ".ignore", ".rgignore")]
            target = rng.choice(rules) if rules else folder
            if rules:
                target.unlink()
        elif kind == "repository":
            target = folder / ".git"
            shutil.rmtree(target) if target.exists() else target.mkdir()
        elif kind == "rule above":
            target = rng.choice(self.above)
            if target.exists() and rng.random() < 0.3:
                target.unlink()
            elif target.parent.exists():
                target.write_text(self.rules())
        elif kind == "chmod" and self.permissions:
            target = rng.choice(self.movable(folders) or folders)
            target.chmod(rng.choice([0, 0o311, 0o644, 0o755, 0o755]))
        else:
            return
        self.done.append(f"{kind}: {target}")


def open_all(top: Path):
    """Every folder below `top` made readable and enterable again, so that it can be removed."""
    for folder, names, _ in os.walk(top):
        for name in names:
            os.chmod(Path(folder) / name, 0o755)


@pytest.mark.parametrize("with_ramfs", [False, True], ids=["disk", "ramfs-inside"])
def test_a_storm_of_changes_leaves_the_index_equal_to_ripgreps_listing(with_ramfs, probes):
    """As an unprivileged user (nobody, when the tests run as root), so that permissions hold."""
    if with_ramfs and os.geteuid() != 0:
        pytest.skip("mounting a ramfs needs root")
    top = Path(tempfile.mkdtemp(prefix="lintrove-storm-"))
    top.chmod(0o755)
    home, config = top / "home", top / "config"
    repo = top / "ancestor" / "repo"
    chosen = repo / "work" / "chosen"
    for name in ["a.txt", "sub/b.log", "sub/deep/c.md", "build/o.txt"]:
        write(chosen / name)
    (repo / ".git" / "info").mkdir(parents=True)
    home.mkdir()
    (config / "git").mkdir(parents=True)
    fixed = set()
    if with_ramfs:
        ram = chosen / "ram"
        ram.mkdir()
        if subprocess.run(["mount", "-t", "ramfs", "ramfs", str(ram)]).returncode != 0:
            pytest.skip("this machine lets no ramfs be mounted")
        ram.chmod(0o755)
        write(ram / "in.txt")
        fixed.add(ram)
    run_as = []
    if os.geteuid() == 0:
        nobody = pwd.getpwnam("nobody")
        os.chown(top, nobody.pw_uid, nobody.pw_gid)
        run_as = ["runuser", "-u", "nobody", "--"]
    env = {**os.environ, "HOME": str(home), "XDG_CONFIG_HOME": str(config)}
    env.pop("GIT_CONFIG_GLOBAL", None)
    env.pop("RIPGREP_CONFIG_PATH", None)
    # runuser sets the user's own HOME: the probe and ripgrep are handed the test's again.
    run_as += ["env", f"HOME={home}", f"XDG_CONFIG_HOME={config}"] if run_as else []
    storm = Storm(int(os.environ.get("LINTROVE_STORM_SEED", "7")), chosen,
                  [repo / ".gitignore", repo / ".ignore", repo / ".git" / "info" / "exclude",
                   config / "git" / "ignore"], fixed, permissions=True)
    try:
        probe = probes([chosen], run_as=run_as, env=env)
        assert_follows(probe, within=10)
        for batch in range(12):
            for _ in range(25):
                storm.step()
            if batch % 4 == 3:
                (top / "ancestor").rename(top / "renamed")
                storm.done.append("ancestor renamed")
                assert_follows(probe, within=3)
                (top / "renamed").rename(top / "ancestor")
                storm.done.append("and back")
            try:
                assert_follows(probe, within=3)
            except BaseException as failure:
                raise AssertionError("after " + "; ".join(storm.done[-25:])) from failure
    finally:
        if with_ramfs:
            subprocess.run(["umount", "-l", str(chosen / "ram")])
        open_all(top)
        shutil.rmtree(top, ignore_errors=True)
