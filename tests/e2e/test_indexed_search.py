"""A search whose names come from the name index answers exactly what the search tool's own passes
answer (lintrove-search, which has no index)."""

from __future__ import annotations

import json
import os
import subprocess

import pytest

import log_lines as L
from harness import BUILD, debug_log_of
from test_shell import launch_probe, probe_reports

CLI = BUILD / "lintrove-search"


def write(path, text="x\n"):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)


def records(answer) -> set[tuple[str, str]]:
    """The records of lintrove-search's list, or of the page's answer (which counts them too)."""
    if isinstance(answer, dict):
        assert answer["count"] == len(answer["records"])
        answer = answer["records"]
    return {(record["path"], record.get("snippet", "")) for record in answer or []}


@pytest.fixture(params=[False, True], ids=["plain", "proc-inside"])
def kernel_view(request, sandbox):
    """With the parameter, a proc file system mounted inside Documents: the index and the search
    both leave it out, as they leave out /proc with / chosen."""
    if not request.param:
        yield None
        return
    if os.geteuid() != 0:
        pytest.skip("mounting a proc file system needs root")
    mount_point = sandbox.home / "Documents" / "kernel"
    mount_point.mkdir(parents=True)
    if subprocess.run(["mount", "-t", "proc", "proc", str(mount_point)]).returncode != 0:
        pytest.skip("this machine lets no proc file system be mounted")
    yield mount_point
    subprocess.run(["umount", "-l", str(mount_point)], check=True)


def test_answers_from_the_index_equal_the_search_tools(launch, sandbox, kernel_view):
    home = sandbox.home
    for relative, text in {
        "Documents/Report.txt": "q3\n",
        "Documents/reports/annual REPORT.md": "figures\n",
        "Documents/notes/plan.md": "see the report\n",
        "Documents/node_modules/report.js": "report\n",
        "Documents/.hidden-report": "report\n",
        "Documents/repo/.gitignore": "build/\n",
        "Documents/repo/.git/HEAD": "ref: refs/heads/main\n",
        "Documents/repo/build/report.o": "report\n",
        "Documents/repo/src/reporter.c": "int main;\n",
        "Downloads/r\u00e9port-\u00c9t\u00e9.pdf": "pdf\n",
        "Downloads/Reporting.tar": "tar\n",
        "Desktop/todo.txt": "write the Report\n",
    }.items():
        write(home / relative, text)

    expected = {}
    for query in ("report", "E"):
        done = subprocess.run([str(CLI), query], env=sandbox.env(), capture_output=True, timeout=60, check=True)
        expected[query] = records(json.loads(done.stdout))
    assert (f"{home}/Documents/Report.txt", "") in expected["report"]
    assert not any(path.startswith(f"{home}/Documents/kernel/") for path, _ in expected["E"])
    debug_log_of(sandbox.env()).unlink()  # the lines below are the app's

    app = launch_probe(launch, sandbox, "--path", "/#searches")
    probe_reports(app, "searches-done", timeout=90)
    searched = probe_reports(app, "searched")
    for report in searched:
        assert records(report["answer"]) == expected[report["query"]], report["query"]

    # Each search's lines follow one another: the scenario waits for one answer before the next call.
    log = debug_log_of(sandbox.env()).read_text(errors="replace")
    messages = [line[9:] for line in log.splitlines()]  # without the time of day
    from_index = [line for line in messages if L.values_of(L.NAMES_FROM_INDEX, line)]
    listed = [line for line in messages if L.values_of(L.NAMES_LISTED, line)]
    assert len(from_index) + len(listed) == len(searched)
    assert from_index
    # Ignored, hidden and node_modules files are not among them.
    assert any((L.values_of(L.INDEX_BUILT, line) or ("",))[0] == "7" for line in messages)
