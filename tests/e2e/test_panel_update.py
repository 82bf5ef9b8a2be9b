"""The update gate in the real app: the page asks a local HTTPS service for the version document.

Runs the test build lintrove-update-test, whose page asks https://127.0.0.1:47443/lintrove/version and
which trusts one throwaway certificate for 127.0.0.1, given to it through the environment.
"""

from __future__ import annotations

import json
import ssl
import subprocess
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

import pytest

from harness import BUILD, PANEL_INSET_SIDE, PANEL_INSET_TOP, Sandbox, wait_until

UPDATE_TEST_APP = BUILD / "lintrove-update-test"
HOST, PORT = "127.0.0.1", 47443
NOTICE_BUTTON_Y = 233  # the download button's middle, from the panel's top edge
STORE_URL = "https://lintrove.app/get?from=1.0.0"


def make_certificate(folder: Path) -> tuple[Path, Path]:
    cert, key = folder / "cert.pem", folder / "key.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                    "-subj", f"/CN={HOST}", "-addext", f"subjectAltName=IP:{HOST}",
                    "-keyout", str(key), "-out", str(cert)], check=True, capture_output=True, timeout=60)
    return cert, key


class VersionService:
    """Answers GET /lintrove/version with a fixed document and status; records every request."""

    def __init__(self, cert: Path, key: Path, document: dict, status: int):
        self.requests: list[dict] = []
        service = self

        class Handler(BaseHTTPRequestHandler):
            def do_GET(self):
                service.requests.append({"method": "GET", "path": self.path, "headers": dict(self.headers)})
                body = json.dumps(document).encode()
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_OPTIONS(self):
                service.requests.append({"method": "OPTIONS", "path": self.path, "headers": dict(self.headers)})
                self.send_response(405)
                self.end_headers()

            def log_message(self, *args):
                pass

        self.server = ThreadingHTTPServer((HOST, PORT), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        self.server.socket = context.wrap_socket(self.server.socket, server_side=True)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(10)





def band_brightness(sandbox: Sandbox, name: str, window: dict, top: int, bottom: int) -> float:
    """Mean channel sum over a horizontal band of the panel (rows top..bottom from the panel's top)."""
    path = sandbox.screenshot(name)
    width = window["width"] - 2 * PANEL_INSET_SIDE - 40
    crop = f"{width}x{bottom - top}+{window['x'] + PANEL_INSET_SIDE + 20}+{window['y'] + PANEL_INSET_TOP + top}"
    raw = subprocess.run(["convert", str(path), "-crop", crop, "-depth", "8", "rgb:-"], capture_output=True,
                         check=True).stdout
    return sum(raw) / (len(raw) / 3)


@pytest.mark.skipif(not UPDATE_TEST_APP.exists(), reason="needs the test build lintrove-update-test")
@pytest.mark.parametrize("min_version, notice", [("9.0.0", True), ("1.0.0", False)])
def test_version_document_from_https_decides_the_notice(launch, sandbox, min_version, notice):
    cert, key = make_certificate(sandbox.root)
    # A 404 with a version document still counts: the body decides, not the status.
    browser = sandbox.register_opener("fake-browser", ("x-scheme-handler/https", "x-scheme-handler/http"))
    service = VersionService(cert, key, {"min_version": min_version, "store_url": STORE_URL}, 404)
    # A home with nothing to search shows that message where the notice would be.
    (sandbox.home / "Documents").mkdir(exist_ok=True)
    try:
        app = launch(UPDATE_TEST_APP, env=sandbox.env(LINTROVE_TEST_CERT_FILE=str(cert),
                                                      LINTROVE_TEST_CERT_HOST=HOST))
        wait_until(lambda: service.requests, timeout=20, what="the version request")
        app.wait_armed()
        app.summon()
        window = app.geometry()
        # Without a compositor the transparent window is black: only the glass box lightens it. The
        # bar alone is 64px high; the notice reaches well below it. Frames can lag on a busy machine.
        name = f"update-notice-{min_version}"
        wait_until(lambda: band_brightness(sandbox, name, window, 10, 50) > 30, timeout=30, interval=0.5,
                   what="the panel painted")
        if notice:
            wait_until(lambda: band_brightness(sandbox, name, window, 120, 200) > 30, timeout=30,
                       interval=0.5, what="the update notice")
            # The download button sends the store's address to the user's browser; the notice stays.
            sandbox.run("xdotool", "mousemove", str(window["x"] + window["width"] // 2),
                        str(window["y"] + PANEL_INSET_TOP + NOTICE_BUTTON_Y), "click", "1")
            opened = wait_until(lambda: browser.exists() and browser.read_text(), what="the browser")
            assert [json.loads(line) for line in opened.splitlines()] == [[STORE_URL]]
            assert app.is_viewable()
        else:
            time.sleep(2.0)
            assert band_brightness(sandbox, name, window, 120, 200) < 5, "a notice showed for an allowed version"
    finally:
        service.stop()

    assert [(r["method"], r["path"]) for r in service.requests] == [("GET", "/lintrove/version")]
    assert "Cookie" not in service.requests[0]["headers"]
