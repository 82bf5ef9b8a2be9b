"""Runs the real Lintrove under a private Xvfb and D-Bus session, as a newcomer's machine would.

Everything a test starts is stopped again by process id; nothing lands in the real home.
"""

from __future__ import annotations

import os
import select
import shutil
import signal
import subprocess
import tempfile
import time
from contextlib import contextmanager
from dataclasses import dataclass, field
from pathlib import Path

import log_lines as L
from xclient import XClient

REPO = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("LINTROVE_BUILD", REPO / "build")).resolve()
ARTIFACTS = REPO / "tests" / "e2e" / "artifacts"
# Left Super, left Shift and the F-position key, by keycode: the chord that shows the window.
CHORD = ("keydown", "133", "keydown", "50", "key", "41", "keyup", "50", "keyup", "133")


# The panel lies this far inside the window's sides and below its top: room for its shadow
# (frontend/src/panel.css).
PANEL_INSET_SIDE = 36
PANEL_INSET_TOP = 28


def wait_until(predicate, timeout: float = 10.0, interval: float = 0.05, what: str = "condition"):
    """Polls predicate until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(f"timed out after {timeout}s waiting for {what}")
        time.sleep(interval)


def debug_log_of(env: dict) -> Path:
    """The debug log that a program of ours started with env writes: in the user's state folder."""
    state = env.get("XDG_STATE_HOME") or str(Path(env["HOME"]) / ".local/state")
    return Path(state) / "lintrove" / "debug.log"


def _start_x_server(command: list[str], env: dict | None = None, timeout: float = 30.0) -> tuple[subprocess.Popen, str]:
    """Starts an X server on a display number it picks itself (-displayfd), so servers started at
    once by several test runs on one machine never take the same one; gives it and its display once
    it takes clients."""
    read_end, write_end = os.pipe()
    try:
        proc = subprocess.Popen([*command, "-displayfd", str(write_end)], env=env, pass_fds=(write_end,),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    finally:
        os.close(write_end)
    with os.fdopen(read_end) as numbers:
        # The number comes once the server listens; the pipe ends empty if it fails first.
        ready = select.select([numbers], [], [], timeout)[0]
        number = numbers.readline().strip() if ready else ""
    if not number:
        _stop_group(proc)
        raise RuntimeError(f"{command[0]} did not start within {timeout} s")
    return proc, f":{number}"


class Xvfb:
    """A private X server; -noreset keeps keyboard maps and settings when clients leave."""

    def __init__(self, size: str = "1600x1000x24", extra_args: tuple[str, ...] = ()):
        self.proc, self.display = _start_x_server(
            ["Xvfb", "-screen", "0", size, "-noreset", "-nolisten", "tcp", *extra_args])
        # On a busy machine xdotool's key down and up can come further apart than the repeat delay:
        # a key held that long would type twice, and a chord fire twice. A test that wants repeats
        # turns them on.
        subprocess.run(["xset", "-display", self.display, "r", "off"], check=True, timeout=30)

    def stop(self):
        _stop_group(self.proc)


@contextmanager
def coloured_desktop(size: tuple[int, int], colour: tuple[int, int, int], composited: bool = True):
    """A private X server with a plain coloured root window, under a compositor when asked, so what
    the window leaves transparent shows the desktop."""
    server = Xvfb(size=f"{size[0]}x{size[1]}x24")
    env = {"DISPLAY": server.display, "PATH": "/usr/bin:/bin"}
    compositor = None
    try:
        subprocess.run(["hsetroot", "-solid", "#%02x%02x%02x" % colour], env=env, check=True,
                       capture_output=True, timeout=30)
        if composited:
            compositor = subprocess.Popen(["picom", "--backend", "xrender", "--config", "/dev/null"], env=env,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                          start_new_session=True)
            # picom announces itself with a small window of its own once it composites.
            wait_until(lambda: subprocess.run(["xdotool", "search", "--name", "^picom$"], env=env,
                                              capture_output=True).returncode == 0, what="the compositor")
        yield server
    finally:
        if compositor:
            _stop_group(compositor)
        server.stop()


class Weston:
    """Debian's reference Wayland compositor on a socket of its own, its log in runtime/weston.log."""

    def __init__(self, *args: str, env: dict | None = None):
        # A socket's path must fit in 108 bytes, which pytest's temporary folders can exceed.
        self.runtime = Path(tempfile.mkdtemp(prefix="lintrove-wl-"))
        self.socket = "wayland-lintrove"
        self.log = self.runtime / "weston.log"
        self.proc = subprocess.Popen(
            ["weston", f"--socket={self.socket}", "--no-config", f"--log={self.log}", *args],
            env={"PATH": "/usr/bin:/bin", "XDG_RUNTIME_DIR": str(self.runtime), **(env or {})},
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        wait_until(lambda: (self.runtime / self.socket).exists() or self.proc.poll() is not None,
                   what="weston's socket")
        if self.proc.poll() is not None:
            raise RuntimeError(f"weston did not start:\n{self.log.read_text(errors='replace')[-2000:]}")

    def stop(self):
        _stop_group(self.proc)
        shutil.rmtree(self.runtime, ignore_errors=True)


class Xwayland:
    """A rootless Xwayland of its own on a weston's socket, with no window manager: windows keep the places
    they ask for, and RandR lists one monitor for each of weston's outputs."""

    def __init__(self, weston: Weston):
        self.proc, self.display = _start_x_server(
            ["Xwayland", "-nolisten", "tcp", "-noreset"],
            env={"PATH": "/usr/bin:/bin", "XDG_RUNTIME_DIR": str(weston.runtime), "WAYLAND_DISPLAY": weston.socket})

    def stop(self):
        _stop_group(self.proc)


class SessionBus:
    """A private D-Bus session bus, ended by its pid (dbus-run-session can leave daemons behind)."""

    def __init__(self):
        self.proc = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, start_new_session=True)
        self.address = self.proc.stdout.readline().strip()
        if not self.address:
            raise RuntimeError("dbus-daemon gave no address")

    def stop(self):
        _stop_group(self.proc)


def _stop_group(proc: subprocess.Popen, grace: float = 5.0) -> int | None:
    """Terminates a process started in its own session, then anything left in its group."""
    if proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            pass
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    try:
        return proc.wait(grace)
    except subprocess.TimeoutExpired:
        return None


@dataclass
class Sandbox:
    """A throwaway home with its own XDG folders and temporary folder."""

    root: Path
    display: str | None
    bus_address: str = "disabled:"
    extra_env: dict = field(default_factory=dict)

    def __post_init__(self):
        self.home = self.root / "home"
        self.tmp = self.root / "tmp"
        self.runtime = self.root / "runtime"
        for folder in (self.home, self.tmp, self.home / ".cache", self.home / ".local/share", self.home / ".config"):
            folder.mkdir(parents=True, exist_ok=True)
        self.runtime.mkdir(mode=0o700, exist_ok=True)
        os.chmod(self.runtime, 0o700)

    def env(self, **overrides) -> dict:
        env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "HOME": str(self.home),
            "USER": os.environ.get("USER", "root"),
            "LANG": "C.UTF-8",
            "TMPDIR": str(self.tmp),
            "DISPLAY": self.display,
            "GDK_BACKEND": "x11",
            "NO_AT_BRIDGE": "1",
            "DBUS_SESSION_BUS_ADDRESS": self.bus_address,
            "XDG_RUNTIME_DIR": str(self.runtime),
            "XDG_CACHE_HOME": str(self.home / ".cache"),
            "XDG_DATA_HOME": str(self.home / ".local/share"),
            "XDG_CONFIG_HOME": str(self.home / ".config"),
            "XDG_STATE_HOME": str(self.home / ".local/state"),
        }
        env.update(self.extra_env)
        env.update(overrides)
        return {key: value for key, value in env.items() if value is not None}

    @property
    def folder_setting(self) -> Path:
        return self.home / ".config" / "lintrove" / "dir.txt"

    def run(self, *args, check: bool = True, **kwargs) -> subprocess.CompletedProcess:
        """Runs an X client (xdotool, xwininfo, xprop, ...) against this sandbox's display."""
        return subprocess.run(list(args), env=self.env(), check=check, capture_output=True, text=True,
                              timeout=kwargs.pop("timeout", 30), **kwargs)


    def register_opener(self, name: str, mime_types: tuple[str, ...]) -> Path:
        """Makes a stand-in that records what it is asked to open the desktop's default handler for
        mime_types (beside those registered before); returns the file of its records (one JSON line
        per call)."""
        record = self.root / f"{name}.jsonl"
        applications = self.home / ".local/share/applications"
        applications.mkdir(parents=True, exist_ok=True)
        (applications / f"{name}.desktop").write_text(
            f"[Desktop Entry]\nType=Application\nName={name}\nMimeType={';'.join(mime_types)};\n"
            f"Exec=/usr/bin/python3 {REPO / 'tests/e2e/fake_folder_opener.py'} {record} %U\n")
        defaults = "".join(f"{mime}={name}.desktop\n" for mime in mime_types)
        listing = self.home / ".config/mimeapps.list"
        listing.write_text((listing.read_text() if listing.exists() else "[Default Applications]\n") + defaults)
        return record

    def screenshot(self, name: str) -> Path:
        ARTIFACTS.mkdir(parents=True, exist_ok=True)
        path = ARTIFACTS / f"{name}.png"
        self.run("import", "-window", "root", str(path))
        return path


class AppProcess:
    """One running instance of an executable of ours, its output in files, its log lines since start."""

    def __init__(self, sandbox: Sandbox, executable: Path | str | None = None, args: tuple[str, ...] = (),
                 env: dict | None = None, cwd: Path | None = None, timeout_s: int = 300):
        self.sandbox = sandbox
        self.executable = Path(executable or BUILD / "lintrove")
        env = env or sandbox.env()
        self.debug_log = debug_log_of(env)
        self.log_offset = self.debug_log.stat().st_size if self.debug_log.exists() else 0
        out_dir = sandbox.root / "output"
        out_dir.mkdir(exist_ok=True)
        stamp = f"{self.executable.name}-{time.monotonic_ns()}"
        self.stdout_path = out_dir / f"{stamp}.out"
        self.stderr_path = out_dir / f"{stamp}.err"
        self.started = time.monotonic()
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            # timeout only guards against a hung run; tests stop the app by its pid.
            self.proc = subprocess.Popen(
                ["timeout", "--signal=KILL", str(timeout_s), str(self.executable), *args],
                env=env, cwd=cwd or sandbox.home, stdout=out, stderr=err,
                stdin=subprocess.DEVNULL, start_new_session=True)
        self.returncode: int | None = None
        self._window: str | None = None
        self._pid: int | None = None
        # The panel's height with its field empty, once known (see show_empty).
        self.bar_height: int | None = None
        self.typed = False  # whether type_text has been used

    # Output -----------------------------------------------------------------
    @property
    def stdout(self) -> str:
        return self.stdout_path.read_text(errors="replace")

    @property
    def stderr(self) -> str:
        return self.stderr_path.read_text(errors="replace")

    def log_lines(self) -> list[str]:
        """Lines of the debug log written since this instance started (other runs in the same
        sandbox may interleave)."""
        if not self.debug_log.exists():
            return []
        with open(self.debug_log, "rb") as log:
            if os.fstat(log.fileno()).st_size >= self.log_offset:
                log.seek(self.log_offset)
                text = log.read()
            else:  # moved aside past its limit: what this instance wrote first is in debug.log.1
                older = self.debug_log.with_name("debug.log.1")
                text = (older.read_bytes()[self.log_offset:] if older.exists() else b"") + log.read()
        return text.decode("utf-8", errors="replace").splitlines()

    def log_messages(self) -> list[str]:
        """The debug log lines since start without their "HH:MM:SS " time of day."""
        return [line[9:] if len(line) >= 9 and line[2] == ":" and line[5] == ":" else line
                for line in self.log_lines()]

    def wait_for_log(self, message: str, timeout: float = 15.0, count: int = 1) -> list[str]:
        return wait_until(lambda: self._alive_or_fail() and
                          (self.log_messages() if sum(m == message for m in self.log_messages()) >= count
                           else None), timeout, what=f"log line {message!r} x{count}")

    def wait_armed(self, timeout: float = 15.0):
        """Until the keyboard hook has started: from then on the chord is seen."""
        self.wait_for_log(L.HOTKEY_ARMED, timeout)

    def wait_for_stdout(self, text: str, timeout: float = 15.0) -> str:
        return wait_until(lambda: self._alive_or_fail() and (self.stdout if text in self.stdout else None),
                          timeout, what=f"stdout {text!r}")

    def _alive_or_fail(self) -> bool:
        if self.proc.poll() is not None:
            raise AssertionError(f"{self.executable.name} exited with {self.proc.returncode}\n"
                                 f"stderr:\n{self.stderr}")
        return True

    # Window -----------------------------------------------------------------
    def window_id(self, timeout: float = 15.0) -> str:
        """The X id of this app's top-level window named "Lintrove" (mapped or not); found once, as
        the window lasts as long as the app."""
        def find():
            self._alive_or_fail()
            found = self.sandbox.run("xdotool", "search", "--all", "--pid", str(self.pid), "--name", "^Lintrove$",
                                     check=False).stdout.split()
            found = [window for window in found
                     if not self._is_client_leader(window) and not self._is_input_only(window)]
            return found[0] if found else None
        if self._window is None:
            self._window = wait_until(find, timeout, what="the Lintrove window")
        return self._window

    def _is_client_leader(self, window: str) -> bool:
        """GDK's hidden client-leader window carries the application's title too; it leads itself."""
        leader = self.sandbox.run("xprop", "-id", window, "WM_CLIENT_LEADER", check=False).stdout.split("#")[-1]
        try:
            return int(leader.strip(), 16) == int(window)
        except ValueError:
            return False

    def _is_input_only(self, window: str) -> bool:
        """GDK's user-time window (10x10, InputOnly, off screen) can carry the title too once shown."""
        return "Class: InputOnly" in self.sandbox.run("xwininfo", "-id", window, check=False).stdout

    def is_viewable(self) -> bool:
        info = self.sandbox.run("xwininfo", "-id", self.window_id()).stdout
        return "Map State: IsViewable" in info

    def wait_viewable(self, viewable: bool = True, timeout: float = 10.0):
        wait_until(lambda: self.is_viewable() == viewable, timeout,
                   what="window viewable" if viewable else "window hidden")

    def has_focus(self) -> bool:
        focused = self.sandbox.run("xdotool", "getwindowfocus", "-f", check=False).stdout.strip()
        return focused == self.window_id()

    def summon(self, timeout: float = 45.0):
        """Presses the chord until the app has seen it, then waits until the window is shown and holds
        the keyboard focus, so typing reaches the field. The hook's start line comes a moment before
        it observes keys, so a press right after it can go unseen; a press is repeated only while no
        trigger has been logged for it, as the chord on a shown panel may do something else."""
        if self.is_viewable() and self.has_focus():
            return
        deadline = time.monotonic() + timeout
        try:
            while True:
                seen = self.log_messages().count(L.HOTKEY_TRIGGERED)
                self.keys(*CHORD)
                try:
                    self.wait_for_log(L.HOTKEY_TRIGGERED, timeout=3, count=seen + 1)
                    break
                except TimeoutError:
                    if time.monotonic() > deadline:
                        raise
            wait_until(lambda: self.is_viewable() and self.has_focus(), max(deadline - time.monotonic(), 5),
                       what="the window shown with the keyboard focus")
        except TimeoutError as error:
            raise TimeoutError(f"{error}\n{self._window_report()}") from None

    def show_empty(self):
        """The panel shown with the keyboard focus and its field emptied; once the height of the bar
        alone is known, until the page has drawn no more than that."""
        self.summon()
        self.keys("key", "ctrl+a", "key", "BackSpace")
        if self.bar_height is not None:
            try:
                wait_until(lambda: self.shape_height() == self.bar_height, what="the panel emptied")
            except TimeoutError as error:
                raise TimeoutError(f"{error}: {self.shape_height()} high, the bar {self.bar_height}\n"
                                   f"{self._window_report()}") from None

    def search(self, query: str, results: int, folder: str = "") -> list[str]:
        """Types query into the panel's field and waits for the answer to that search (in folder, the
        default folders when ""); with hits, and the bar's height known, also until rows are drawn, so
        that keys pressed next act on them. Gives the log lines since the typing."""
        seen = len(self.log_messages())
        self.type_text(query)
        called, done = L.search_called(query, folder), L.search_done(results)

        def answered():
            lines = self.log_messages()[seen:]
            return called in lines and done in lines[lines.index(called):] and lines

        lines = wait_until(answered, what=f"the search for {query!r} in {folder!r}")
        if results and self.bar_height is not None:
            wait_until(lambda: (self.shape_height() or 0) > self.bar_height, what="rows drawn")
        return lines

    def _window_report(self) -> str:
        """What a failed wait for the window needs to be understood afterwards on a CI log."""
        found = self.sandbox.run("xdotool", "search", "--name", "^Lintrove$", check=False).stdout.split()
        focused = self.sandbox.run("xdotool", "getwindowfocus", "-f", check=False).stdout.strip()
        states = [f"{window}: {self.sandbox.run('xwininfo', '-id', window, check=False).stdout.strip()}"
                  for window in found]
        return (f"focused window: {focused}\nwindows named Lintrove:\n" + "\n".join(states) +
                "\nlast debug log lines since start:\n" + "\n".join(self.log_messages()[-40:]) +
                f"\nstderr:\n{self.stderr[-4000:]}")

    def geometry(self) -> dict:
        """Width, height and absolute position from xwininfo."""
        info = self.sandbox.run("xwininfo", "-id", self.window_id()).stdout
        values = {}
        for key, label in (("x", "Absolute upper-left X:"), ("y", "Absolute upper-left Y:"),
                           ("width", "Width:"), ("height", "Height:")):
            line = next(line for line in info.splitlines() if line.strip().startswith(label))
            values[key] = int(line.split(":")[1])
        return values

    def shape_height(self) -> int | None:
        """How far down the window shows the panel when it is cut to it (a screen without a
        compositor); None while the window is whole. Single pixels of the shape (a few device pixels
        at a scale) do not count."""
        with XClient(self.sandbox.display) as x:
            rectangles = x.bounding_shape(int(self.window_id()))
        if rectangles == [(0, 0, *self._size())]:
            return None
        return max((y + height for _, y, width, height in rectangles if width > 8), default=0)

    def _size(self) -> tuple[int, int]:
        window = self.geometry()
        return window["width"], window["height"]

    def click_folder_button(self, folder_chosen: bool = False):
        """Clicks the folder button near the bar's right end: the last control there, or the one
        before "Clear" once a folder is chosen. The search field keeps the keyboard."""
        window = self.geometry()
        from_right = PANEL_INSET_SIDE + (120 if folder_chosen else 45)
        # The server takes the move before the click, in order; "--sync" would wait 20 s for a move
        # when the pointer is there already.
        self.sandbox.run("xdotool", "mousemove", str(window["x"] + window["width"] - from_right),
                         str(window["y"] + PANEL_INSET_TOP + 32), "click", "1")

    def keys(self, *args: str):
        """xdotool key actions, e.g. keys("keydown", "133", "key", "41")."""
        self.sandbox.run("xdotool", *args)

    def type_text(self, text: str, delay_ms: int = 20):
        self.typed = True
        self.sandbox.run("xdotool", "type", "--delay", str(delay_ms), "--", text)

    def focus(self):
        self.sandbox.run("xdotool", "windowfocus", "--sync", self.window_id())

    # Lifecycle --------------------------------------------------------------
    def _own_pids(self) -> list[int]:
        """The executable under the timeout guard (self.proc); none once it has ended."""
        found = subprocess.run(["pgrep", "-P", str(self.proc.pid)], capture_output=True, text=True).stdout.split()
        return [int(pid) for pid in found]

    @property
    def pid(self) -> int:
        """The executable's own process id."""
        if self._pid is None:
            self._pid = self._own_pids()[0]
        return self._pid

    def signal(self, signum: int):
        """Sends a signal to the app itself (not to the timeout guard)."""
        for pid in self._own_pids():
            os.kill(pid, signum)

    def wait(self, timeout: float = 15.0) -> int:
        self.returncode = self.proc.wait(timeout)
        return self.returncode

    def stop(self) -> int | None:
        if self.proc.poll() is None:
            self.signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                pass
        # The web and network processes share the group; none may outlive the test.
        self.returncode = _stop_group(self.proc)
        return self.returncode
