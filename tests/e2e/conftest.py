"""Shared fixtures: one Xvfb per test session, a private D-Bus bus and a throwaway home per test."""

from __future__ import annotations

import subprocess
from pathlib import Path

import pytest

from harness import BUILD, AppProcess, Sandbox, SessionBus, Xvfb, _stop_group


@pytest.fixture(scope="session")
def xserver():
    server = Xvfb()
    yield server
    server.stop()


@pytest.fixture
def session_bus():
    bus = SessionBus()
    yield bus
    bus.stop()


@pytest.fixture
def sandbox(tmp_path, xserver, session_bus):
    return Sandbox(tmp_path, xserver.display, session_bus.address)


@pytest.fixture
def launch(sandbox):
    """Starts executables of ours in the sandbox; every one is stopped when the test ends."""
    started: list[AppProcess] = []

    def start(executable=None, **kwargs) -> AppProcess:
        app = AppProcess(sandbox, executable or BUILD / "lintrove", **kwargs)
        started.append(app)
        return app

    yield start
    for app in started:
        app.stop()


def _start_file_manager(sandbox: Sandbox, *options: str):
    """The stand-in file manager on the test's private session bus; yields the file of its records."""
    record = sandbox.root / "file-manager.jsonl"
    proc = subprocess.Popen(["/usr/bin/python3", str(Path(__file__).parent / "fake_file_manager.py"), str(record),
                             *options],
                            env=sandbox.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                            start_new_session=True)
    try:
        assert proc.stdout.readline().strip() == "READY"
        yield record
    finally:
        _stop_group(proc)


@pytest.fixture
def file_manager(sandbox: Sandbox):
    yield from _start_file_manager(sandbox)


@pytest.fixture
def hung_file_manager(sandbox: Sandbox):
    """A file manager that takes every request and never answers one."""
    yield from _start_file_manager(sandbox, "--never-answer")
