"""Installing: `cmake --install` into a DESTDIR, the Debian package, and the per-user set-up commands."""

from __future__ import annotations

import configparser
import os
import subprocess
from pathlib import Path

import pytest

import log_lines as L
from harness import BUILD, AppProcess

APP_ID = "io.github.lintrove.Lintrove"
SHARED_FILES = [f"share/applications/{APP_ID}.desktop", f"share/dbus-1/services/{APP_ID}.service",
                f"share/icons/hicolor/scalable/apps/{APP_ID}.svg", "share/man/man1/lintrove.1.gz",
                f"share/metainfo/{APP_ID}.metainfo.xml", "share/doc/lintrove/copyright"]
PROGRAMS = ["lib/lintrove/lintrove", "lib/lintrove/lintrove-search", "lib/lintrove/binary/rg"]


def _entry(path: Path, group: str = "Desktop Entry") -> configparser.SectionProxy:
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read_string(path.read_text())
    return parser[group]


def _validate(path: Path):
    checked = subprocess.run(["desktop-file-validate", str(path)], capture_output=True, text=True, timeout=30)
    assert checked.returncode == 0 and checked.stdout == "", checked.stdout + checked.stderr


@pytest.fixture(scope="module")
def installed(tmp_path_factory) -> Path:
    """The build installed with prefix /usr into a DESTDIR; gives DESTDIR/usr."""
    destdir = tmp_path_factory.mktemp("destdir")
    subprocess.run(["cmake", "--install", str(BUILD), "--prefix", "/usr"], env={**os.environ, "DESTDIR": str(destdir)},
                   check=True, capture_output=True, timeout=300)
    return destdir / "usr"


@pytest.mark.no_display
def test_install_lays_out_the_app_its_tool_and_its_desktop_files(installed):
    for name in PROGRAMS:
        assert os.access(installed / name, os.X_OK), name
    for name in SHARED_FILES:
        assert (installed / name).is_file(), name
    assert os.readlink(installed / "bin/lintrove") == "../lib/lintrove/lintrove"
    desktop = installed / f"share/applications/{APP_ID}.desktop"
    _validate(desktop)
    assert _entry(desktop)["DBusActivatable"] == "true"
    assert _entry(desktop)["Exec"] == "/usr/bin/lintrove --show"
    service = _entry(installed / f"share/dbus-1/services/{APP_ID}.service", "D-BUS Service")
    assert (service["Name"], service["Exec"]) == (APP_ID, "/usr/bin/lintrove --gapplication-service")
    assert "<svg" in (installed / f"share/icons/hicolor/scalable/apps/{APP_ID}.svg").read_text()
    metainfo = installed / f"share/metainfo/{APP_ID}.metainfo.xml"
    checked = subprocess.run(["appstreamcli", "validate", "--no-net", "--explain", str(metainfo)],
                             capture_output=True, text=True, timeout=60)
    assert checked.returncode == 0, checked.stdout + checked.stderr
    assert f"<launchable type=\"desktop-id\">{APP_ID}.desktop</launchable>" in metainfo.read_text()
    # Machine-readable (DEP-5), for the app and for what it carries of others': the page's Preact, ripgrep.
    copyright = (installed / "share/doc/lintrove/copyright").read_text()
    assert copyright.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")
    for stanza in ("Files: *\n", "Files: usr/lib/lintrove/binary/rg\n", "License: MIT\n", "License: Unlicense\n"):
        assert stanza in copyright, stanza
    manual = subprocess.run(["man", "-l", "-P", "cat", str(installed / "share/man/man1/lintrove.1.gz")],
                            capture_output=True, text=True, timeout=30, env={**os.environ, "MANWIDTH": "100"})
    if manual.returncode == 0:  # man-db may be absent on a minimal machine
        assert "--toggle" in manual.stdout.replace("‐", "-")


def test_installed_command_finds_its_tool_and_searches(installed, sandbox):
    documents = sandbox.home / "Documents"
    documents.mkdir()
    (documents / "harbour-ledger.txt").write_text("moorings\n")
    app = AppProcess(sandbox, installed / "bin/lintrove")
    try:
        app.wait_armed(timeout=30)
        tool_dir = installed / "lib/lintrove"
        assert L.line(L.TOOL_LOCATED, L.quoted(str(tool_dir)), L.quoted(f"{tool_dir}/binary/rg")) in app.log_messages()
        assert not any(line.startswith(L.prefix(L.TOOL_FALLBACK)) for line in app.log_messages())
        app.summon()
        app.type_text("moorings")
        app.wait_for_log(L.search_done(1), timeout=20)
    finally:
        app.stop()


@pytest.mark.no_display
def test_debian_package_holds_the_app_and_declares_what_it_needs(tmp_path):
    subprocess.run(["cpack", "--config", str(BUILD / "CPackConfig.cmake"), "-B", str(tmp_path)], check=True,
                   capture_output=True, timeout=600)
    package = next(tmp_path.glob("lintrove_*.deb"))
    listing = subprocess.run(["dpkg-deb", "-c", str(package)], check=True, capture_output=True,
                             text=True).stdout
    for name in PROGRAMS + SHARED_FILES:
        assert f" ./usr/{name}" in listing, name
    assert " ./usr/bin/lintrove -> ../lib/lintrove/lintrove" in listing
    depends = subprocess.run(["dpkg-deb", "-f", str(package), "Depends"], check=True, capture_output=True,
                             text=True).stdout
    for needed in ("libwebkit2gtk-4.1-0", "libgtk-3-0", "libc6"):
        assert needed in depends
    # The emoji that stand in for pictures the icon theme lacks.
    recommends = subprocess.run(["dpkg-deb", "-f", str(package), "Recommends"], check=True, capture_output=True,
                                text=True).stdout
    assert "fonts-noto-color-emoji" in recommends
    unpacked = tmp_path / "unpacked"
    subprocess.run(["dpkg-deb", "-x", str(package), str(unpacked)], check=True)
    _validate(unpacked / f"usr/share/applications/{APP_ID}.desktop")


def _run(sandbox, *args, **env) -> subprocess.CompletedProcess:
    return subprocess.run([str(BUILD / "lintrove"), *args], env=sandbox.env(**env), capture_output=True,
                          text=True, timeout=30)


@pytest.mark.no_display
def test_autostart_on_writes_an_entry_that_starts_hidden_and_off_removes_it(home_only):
    sandbox = home_only
    entry = sandbox.home / ".config/autostart" / f"{APP_ID}.desktop"
    on = _run(sandbox, "--autostart", "on")
    assert on.returncode == 0 and str(entry) in on.stdout
    _validate(entry)
    assert _entry(entry)["Exec"] == f"{BUILD.resolve() / 'lintrove'} --hide"
    assert _run(sandbox, "--autostart", "on").returncode == 0  # again: the same entry
    assert _run(sandbox, "--autostart", "off").returncode == 0
    assert not entry.exists()
    assert _run(sandbox, "--autostart", "off").returncode == 0
    wrong = _run(sandbox, "--autostart", "maybe")
    assert wrong.returncode == 1 and "on or off" in wrong.stderr


@pytest.mark.no_display
def test_gnome_shortcut_is_added_only_when_asked_and_once(home_only, tmp_path):
    sandbox = home_only
    schemas = tmp_path / "schemas"
    schemas.mkdir()
    (schemas / "gnome-media-keys.gschema.xml").write_text(
        (Path(__file__).parent / "fixtures/gnome-media-keys.gschema.xml").read_text())
    subprocess.run(["glib-compile-schemas", str(schemas)], check=True)
    keyfile = sandbox.home / ".config/glib-2.0/settings/keyfile"
    settings = {"GSETTINGS_SCHEMA_DIR": str(schemas), "GSETTINGS_BACKEND": "keyfile"}

    assert _run(sandbox, "--autostart", "off", **settings).returncode == 0
    assert not keyfile.exists()  # nothing else touches the settings
    for _ in range(2):
        bound = _run(sandbox, "--bind-gnome-shortcut", **settings)
        assert bound.returncode == 0, bound.stderr
    text = keyfile.read_text()
    path = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/lintrove/"
    assert f"custom-keybindings=['{path}']" in text
    assert "binding='<Super><Shift>f'" in text
    assert f"command=\"'{BUILD.resolve() / 'lintrove'}' '--toggle'\"" in text

    missing = _run(sandbox, "--bind-gnome-shortcut", GSETTINGS_SCHEMA_DIR=str(tmp_path / "none"),
                   XDG_DATA_DIRS=str(tmp_path / "none"))
    assert missing.returncode == 1 and "GNOME" in missing.stderr
