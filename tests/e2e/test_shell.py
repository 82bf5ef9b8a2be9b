"""The window shell, its page scheme and the bridge, driven through a real web view under Xvfb.

Most tests run lintrove-bridge-probe: the same shell, App and bridge as the product, with a
scenario page that reports through one more bridge method, printed as "PROBE <name> <json>".
"""

from __future__ import annotations

import json
import os
import re
import signal
import subprocess
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

import pytest

import log_lines as L
from harness import BUILD, REPO, wait_until
from xclient import XClient

PROBE = BUILD / "lintrove-bridge-probe"
# The page's list of App's methods: one exported function of its bridge each.
APP_METHODS = re.findall(r"^export const ([A-Z][a-z]\w*) = ", (REPO / "frontend/src/bridge.js").read_text(), re.M)


def launch_probe(launch, sandbox, *args: str, **env: str):
    return launch(PROBE, args=args, env=sandbox.env(**env))


def probe_reports(app, name: str, timeout: float = 20.0):
    """Every report `name` so far, waiting for the first one."""
    pattern = re.compile(r"PROBE " + re.escape(name) + r" (.*)$", re.M)
    wait_until(lambda: app._alive_or_fail() and pattern.search(app.stdout), timeout,
               what=f"probe report {name!r}")
    return [json.loads(found) for found in pattern.findall(app.stdout)]


def probe_report(app, name: str, timeout: float = 20.0):
    return probe_reports(app, name, timeout)[0]


def bridge_calls(app) -> list[tuple[str, list]]:
    calls = re.findall(r"^probe: call (\w+) (.*)$", app.stdout, re.M)
    return [(method, json.loads(arguments)) for method, arguments in calls]


def test_page_files_are_served_with_the_bridge_in_place_first(launch, sandbox):
    app = launch_probe(launch, sandbox, "--path", "/#files")
    early = probe_report(app, "early")
    # The page's first script already sees the table's functions: App's and the probe's own.
    assert early == {"methods": sorted(APP_METHODS + ["ProbeReport"]), "internal": [],
                     "handlerVisible": False}
    files = probe_report(app, "files")
    for path in ("/", "/index.html", "/deeper/index.html"):
        assert files[path]["status"] == 200 and files[path]["index"], path
        assert files[path]["type"] == "text/html; charset=utf-8"
    assert files["/early.js"]["status"] == 200
    assert files["/early.js"]["type"] == "text/javascript; charset=utf-8"
    assert files["/style.css"]["type"] == "text/css; charset=utf-8"
    for path in ("/missing.txt", "/deeper/", "/..%2fprobe.js"):
        assert files[path]["status"] == 404, path


def test_each_method_answers_in_its_json_form(launch, sandbox):
    documents = sandbox.home / "Documents"
    documents.mkdir()
    (documents / "probe-fixture.txt").write_text("nothing to see\n")
    app = launch_probe(launch, sandbox, "--path", "/#forms")
    forms = probe_report(app, "forms")

    assert forms["HideWindow"] == {"resolved": None}
    # No file manager on the bus and no folder to open instead: the reveal says why it failed.
    assert forms["OpenInFinder"]["isString"] and forms["OpenInFinder"]["rejected"]
    assert forms["LoadConfigMissing"] == {"resolved": ""}
    assert forms["SaveConfig"] == {"resolved": None}
    assert forms["LoadConfigSaved"] == {"resolved": "/some/folder"}
    assert forms["SaveConfigCleared"] == {"resolved": None}
    assert forms["SearchBlank"] == {"resolved": {"count": 0, "records": []}}
    assert forms["SearchNothing"] == {"resolved": {"count": 0, "records": []}}
    hit = {"path": str(documents / "probe-fixture.txt"), "name": "probe-fixture.txt",
           "dir": str(documents), "snippet": ""}
    assert forms["SearchHits"] == {"resolved": {"count": 1, "records": [hit]}}
    # A left-out folder travels as null; a search covers the folders chosen last whatever it says.
    assert forms["SearchNullFolder"] == {"resolved": {"count": 1, "records": [hit]}}

    count_error = "error parsing arguments: received {} arguments to method 'App.{}', expected {}"
    assert forms["SearchOneArgument"] == {"rejected": count_error.format(1, "Search", 2), "isString": True}
    assert forms["SearchThreeArguments"] == {"rejected": count_error.format(3, "Search", 2), "isString": True}
    assert forms["SaveConfigNoArgument"] == {"rejected": count_error.format(0, "SaveConfig", 1),
                                             "isString": True}
    for name in ("SearchNumber", "SearchObject", "SearchBigInt"):
        assert forms[name]["isString"], name
        assert forms[name]["rejected"].startswith("error parsing arguments: "), name
    # Argument errors are also reported on standard error.
    assert count_error.format(1, "Search", 2) in app.stderr
    # The calls that failed in their arguments never reached App.
    assert ("Search", ["x"]) not in bridge_calls(app)


def test_calls_answer_in_the_order_they_finish(launch, sandbox):
    app = launch_probe(launch, sandbox, "--path", "/#parallel",
                       LINTROVE_PROBE_DELAYS=json.dumps({"slow-call": 1500}))
    parallel = probe_report(app, "parallel")
    assert parallel["order"] == ["fast", "slow"]
    assert [method for method, _ in bridge_calls(app)] == ["Search", "Search"]


def resident_kib(app) -> int:
    status = Path(f"/proc/{app.pid}/status").read_text()
    return int(re.search(r"^VmRSS:\s+(\d+)", status, re.M).group(1))


def test_answers_with_many_hits_carry_the_drawn_rows_and_leave_nothing_behind(launch, sandbox):
    # An answer's text kept by the native side after delivery would add up over the rounds.
    rounds = 12
    app = launch_probe(launch, sandbox, "--show", "--path", f"/?sizes=50000&rounds={rounds}#bench",
                       LINTROVE_PROBE_SYNTHETIC_SEARCH="1")
    wait_until(lambda: len(probe_reports(app, "bench", timeout=60)) >= 2, timeout=60, what="two answers")
    early = resident_kib(app)
    probe_report(app, "bench-done", timeout=120)
    grown_mib = (resident_kib(app) - early) / 1024

    answers = probe_reports(app, "bench")
    assert [(answer["count"], answer["records"], answer["inOrder"]) for answer in answers] == \
        [(50000, 50, True)] * rounds
    assert grown_mib < 30, f"the probe grew by {grown_mib:.0f} MiB over {rounds - 2} answers"


def test_folder_dialog_holds_only_its_own_call(launch, sandbox):
    app = launch_probe(launch, sandbox, "--path", "/#dialog")
    assert probe_report(app, "search-during-dialog") == {"resolved": {"count": 0, "records": []}}
    dialog = wait_until(lambda: sandbox.run("xdotool", "search", "--name", "^Choose folder$",
                                            check=False).stdout.split(), what="the folder dialog")[0]
    sandbox.run("xdotool", "windowfocus", "--sync", dialog)
    sandbox.run("xdotool", "key", "Escape")
    assert probe_report(app, "dialog") == {"resolved": ""}


class _QuietHandler(BaseHTTPRequestHandler):
    def send_body(self, content_type: str, body: bytes):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class _ForeignSite(_QuietHandler):
    requests: list[str] = []

    def do_GET(self):  # noqa: N802 (http.server's name)
        _ForeignSite.requests.append(self.path)
        # A forged call in the bridge's own message form, to the page above and to the handler.
        call = json.dumps({"id": 1, "method": "Search", "args": json.dumps(["FROM-FOREIGN", ""])})
        self.send_body("text/html", f"<script>try {{ window.top.postMessage({{ __lintroveBridgeCall: {json.dumps(call)} }},"
                       f" '*'); }} catch (e) {{}} try {{ window.webkit.messageHandlers.lintroveBridge.postMessage("
                       f"'{{}}'); }} catch (e) {{}}</script>".encode())


@pytest.fixture
def foreign_site():
    _ForeignSite.requests = []
    server = ThreadingHTTPServer(("127.0.0.1", 0), _ForeignSite)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    yield f"http://127.0.0.1:{server.server_address[1]}/"
    server.shutdown()
    server.server_close()


def test_frames_and_foreign_navigations_cannot_call(launch, sandbox, foreign_site):
    app = launch_probe(launch, sandbox, "--path", "/frames.html#" + foreign_site)
    frames = probe_report(app, "frames")
    # The top-level navigation was refused: the page is still ours and its bridge works.
    assert frames["stillHere"].startswith("lintrove://app/frames.html")
    assert frames["config"] == ""
    # A frame of the page's own origin gets no bridge, and its forged message is dropped.
    assert probe_report(app, "child") == {"ownBridge": "undefined"}
    # Foreign and inline frames never load.
    assert _ForeignSite.requests == []
    assert f"Refused navigation to {foreign_site}frame" in app.stderr
    assert f"Refused navigation to {foreign_site}navigation" in app.stderr
    assert "Refused navigation to about:srcdoc" in app.stderr
    assert bridge_calls(app) == [("LoadConfig", [])]


def _window_properties(app) -> str:
    return app.sandbox.run("xprop", "-id", app.window_id()).stdout


def test_window_is_created_hidden_frameless_and_with_its_limits(launch, sandbox):
    app = launch()  # the product itself
    app.wait_for_log(L.STARTUP_CALLED)
    assert not app.is_viewable()
    # The panel, 880 by up to 400, and the room its shadow takes around it.
    assert app.geometry() == {"x": 324, "y": 264, "width": 952, "height": 472}
    properties = _window_properties(app)
    assert "program specified minimum size: 752 by 136" in properties
    assert "maximum size" not in properties
    # Motif hints: decorations given (flag 0x2) and none wanted.
    assert "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0" in properties
    assert app.stop() == 0
    assert "\nCtrl+C detected. Shutting down...\n" in app.stderr


def test_close_request_hides_the_window_and_keeps_running(launch, sandbox):
    app = launch_probe(launch, sandbox, "--show", "--path", "/#typing")
    probe_report(app, "typing-ready")
    app.wait_viewable()
    with XClient(sandbox.display) as x:
        x.send_close_request(int(app.window_id()))
    app.wait_viewable(False)
    assert app.proc.poll() is None
    assert app.stop() == 0


def test_shown_window_is_centred_on_top_and_has_the_keyboard(launch, sandbox):
    app = launch_probe(launch, sandbox, "--show", "--path", "/#typing")
    probe_report(app, "typing-ready")
    app.wait_viewable()
    assert app.geometry() == {"x": 324, "y": 264, "width": 952, "height": 472}
    assert "_NET_WM_STATE_ABOVE" in _window_properties(app)
    wait_until(lambda: app.sandbox.run("xdotool", "getwindowfocus").stdout.strip() == app.window_id(),
               what="keyboard focus in the window")


class _HeldImage(_QuietHandler):
    release = threading.Event()

    def do_GET(self):  # noqa: N802 (http.server's name)
        _HeldImage.release.wait(30)
        self.send_body("image/gif", bytes.fromhex(
            "47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401003b"))


def test_window_asked_for_while_the_page_loads_appears_once_it_has_loaded(launch, sandbox):
    _HeldImage.release.clear()
    server = ThreadingHTTPServer(("127.0.0.1", 0), _HeldImage)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        image = f"http://127.0.0.1:{server.server_address[1]}/held.gif"
        app = launch_probe(launch, sandbox, "--show", "--path", "/slow.html?image=" + image)
        probe_report(app, "loading")
        # An image of the page holds its load: no empty window meanwhile.
        time.sleep(1.0)
        assert not app.is_viewable()
        _HeldImage.release.set()
        app.wait_viewable()
        wait_until(lambda: app.sandbox.run("xdotool", "getwindowfocus").stdout.strip() == app.window_id(),
                   what="keyboard focus in the window")
    finally:
        _HeldImage.release.set()
        server.shutdown()
        server.server_close()


def web_processes(app) -> list[int]:
    found = subprocess.run(["pgrep", "-P", str(app.pid)], capture_output=True, text=True).stdout.split()
    return [int(pid) for pid in found if "WebKitWebProces" in Path(f"/proc/{pid}/comm").read_text()]


def test_page_is_loaded_again_when_its_web_process_dies(launch, sandbox):
    app = launch_probe(launch, sandbox, "--path", "/#typing")
    probe_report(app, "typing-ready")

    web = web_processes(app)
    assert len(web) == 1
    os.kill(web[0], signal.SIGKILL)
    wait_until(lambda: len(probe_reports(app, "typing-ready")) == 2, what="the page loaded again")
    assert "The page's web process crashed; loading the page again in 0.5 s" in app.stderr


def test_a_web_process_that_keeps_dying_is_given_up_until_the_next_show(launch, sandbox):
    app = launch_probe(launch, sandbox, "--path", "/#typing")
    started = time.monotonic()
    for loads in range(1, 6):
        # Each time once the page has loaded: a web process ended as it starts takes WebKit down with it.
        wait_until(lambda: len(probe_reports(app, "typing-ready")) == loads, what=f"load {loads}")
        web = web_processes(app)
        assert len(web) == 1
        os.kill(web[0], signal.SIGKILL)
    gave_up = "crashed 5 times in a row; the page is loaded again when the window is next shown"
    wait_until(lambda: gave_up in app.stderr, what="the reloads given up")
    assert time.monotonic() - started > 0.5 + 1 + 2 + 4  # each wait longer than the one before
    assert [line for line in app.stderr.splitlines() if "web process" in line] == [
        f"The page's web process crashed; loading the page again in {wait} s" for wait in (0.5, 1, 2, 4)
    ] + [f"The page's web process {gave_up}"]
    assert web_processes(app) == []

    app.summon()
    wait_until(lambda: len(probe_reports(app, "typing-ready")) == 6, what="the page loaded at the show")


def test_edit_shortcuts_work_in_the_field_and_quotes_stay_straight(launch, sandbox):
    app = launch_probe(launch, sandbox, "--show", "--path", "/#typing")
    probe_report(app, "typing-ready")
    wait_until(lambda: app.is_viewable() and app.has_focus(), what="the window shown with the keyboard")

    def latest_value():
        return max(probe_reports(app, "value"), key=lambda report: report["sequence"])["value"]

    def value_is(expected):
        try:
            wait_until(lambda: latest_value() == expected)
        except TimeoutError:
            raise AssertionError(f"field value {latest_value()!r}, wanted {expected!r}") from None

    app.type_text('say "hi"')
    value_is('say "hi"')
    app.keys("key", "ctrl+a", "ctrl+x")
    value_is("")
    app.keys("key", "ctrl+v")
    value_is('say "hi"')
    app.keys("key", "ctrl+z")
    value_is("")
    app.keys("key", "ctrl+shift+z")
    value_is('say "hi"')
    # The clipboard still holds the cut text.
    app.keys("key", "End")
    app.keys("key", "ctrl+shift+v")
    value_is('say "hi"say "hi"')


@pytest.mark.parametrize("how", ["ctrl+q", "sigterm", "sigint"])
def test_quitting_ends_with_status_0(launch, sandbox, how):
    app = launch_probe(launch, sandbox, "--show", "--path", "/#typing")
    probe_report(app, "typing-ready")
    app.wait_viewable()
    if how == "ctrl+q":
        app.keys("key", "ctrl+q")
    else:
        app.signal(signal.SIGTERM if how == "sigterm" else signal.SIGINT)
    assert app.wait() == 0
    assert "probe: exited" in app.stdout
    if how != "ctrl+q":
        assert app.stderr.endswith("\nCtrl+C detected. Shutting down...\n")


def test_without_a_display_start_fails_with_status_1(launch, sandbox):
    app = launch(env=sandbox.env(DISPLAY=None))
    assert app.wait() == 1
    assert re.fullmatch(r"Error: cannot open display .*\n", app.stderr)
