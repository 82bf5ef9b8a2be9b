#!/usr/bin/env python3
"""Makes a benchmark home: Desktop, Documents and Downloads filled with real files copied from
trees that Debian packages install (documentation, headers, the Python library, man pages,
icons, shared libraries, translations, a Node.js package with its node_modules).

    bench/corpus/make_corpus.py OUT_HOME UNITS [--link]

One unit is about 10,000 files; 10 units make about 100,000, 30 about 300,000. The first unit
fills the three folders; every further unit k repeats Documents and Downloads inside
Documents/archive-k and Downloads/old-k (hard links with --link, which saves disk space; the
search tool reads a linked file like any other).

The same installed packages give the same tree: sources are walked in sorted order and thinned
by fixed rules. A source that this machine lacks contributes nothing; OUT_HOME/MANIFEST.txt
names what each source gave and a hash of the file list, so two runs can be compared.

Besides ordinary files the tree holds what the search tool treats specially: hidden folders and
files, .gitignore rules inside git repositories (obeyed) and outside any repository (not
obeyed), an .ignore rule (always obeyed), node_modules folders at several depths, binary files
and minified scripts with very long lines.
"""

from __future__ import annotations

import argparse
import hashlib
import os
import shutil
import stat
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path


@dataclass(frozen=True)
class Source:
    """Up to `limit` readable regular files of the first of `roots` that exists, taking every
    `stride`-th entry at its top. Several roots name one package's files where Node.js from
    Debian and from upstream install them in different places."""

    target: str  # folder under the home
    roots: tuple[str, ...]
    stride: int
    limit: int

    @property
    def root(self) -> str:
        return next((root for root in self.roots if os.path.isdir(root)), self.roots[0])


SOURCES = (
    Source("Documents/Manuals", ("/usr/share/doc",), 2, 2000),
    Source("Documents/Projects/python-stdlib", ("/usr/lib/python3.11",), 1, 1500),
    Source("Documents/Projects/c-headers", ("/usr/include",), 3, 1800),
    Source("Documents/Projects/web-tool", ("/usr/lib/node_modules/npm", "/usr/share/nodejs/npm"), 1, 2000),
    Source("Documents/.notes", ("/usr/share/doc/git",), 1, 30),
    Source("Documents/Reports/drafts", ("/usr/share/doc/bash",), 1, 20),
    Source("Downloads/manuals-gz", ("/usr/share/man/man1",), 1, 800),
    Source("Downloads/python-packages", ("/usr/lib/python3/dist-packages",), 1, 1200),
    Source("Downloads/scripts", ("/usr/share/javascript",), 1, 100),
    Source("Downloads/icons", ("/usr/share/icons",), 1, 400),
    Source("Downloads/libraries", ("/usr/lib/x86_64-linux-gnu",), 1, 60),
    Source("Downloads/translations", ("/usr/share/locale",), 4, 300),
    Source("Downloads/tool-source", ("/usr/lib/node_modules/corepack", "/usr/share/nodejs/corepack"), 1, 400),
    Source("Downloads/app/node_modules", ("/usr/lib/node_modules/npm/node_modules", "/usr/share/nodejs"), 2, 800),
    Source("Downloads/.cache/python", ("/usr/lib/python3.11/email",), 1, 100),
    Source("Desktop", ("/usr/share/doc/bash",), 1, 20),
    Source("Desktop/pictures", ("/usr/share/icons/hicolor",), 1, 15),
)

# Small files written as they stand: ignore rules and hidden files.
WRITTEN = {
    "Documents/Projects/python-stdlib/.git/HEAD": "ref: refs/heads/main\n",
    "Documents/Projects/python-stdlib/.gitignore": "__pycache__/\n*.pyc\n",
    "Documents/Projects/web-tool/.git/HEAD": "ref: refs/heads/main\n",
    "Documents/Projects/web-tool/.gitignore": "docs/output/\n*.log\n",
    "Documents/Reports/.ignore": "drafts/\n",
    "Downloads/tool-source/.gitignore": "dist/\n",  # no repository above it
    "Desktop/.todo.txt": "hidden todo: readme config\n",
}

REPEATED = ("Documents", "Downloads")


def pick_files(source: Source) -> list[str]:
    """Paths relative to the source's root, in a fixed order."""
    if not os.path.isdir(source.root):
        return []
    picked: list[str] = []
    for top in sorted(os.listdir(source.root))[:: source.stride]:
        path = os.path.join(source.root, top)
        if os.path.islink(path):
            continue
        if os.path.isdir(path):
            for folder, subfolders, files in os.walk(path):
                subfolders.sort()
                picked.extend(os.path.relpath(os.path.join(folder, name), source.root)
                              for name in sorted(files)
                              if is_readable_file(os.path.join(folder, name)))
        elif is_readable_file(path):
            picked.append(top)
        if len(picked) >= source.limit:
            break
    return picked[: source.limit]


def is_readable_file(path: str) -> bool:
    info = os.lstat(path)
    return stat.S_ISREG(info.st_mode) and os.access(path, os.R_OK)


def fill_first_unit(home: Path, listing) -> dict[str, int]:
    given = {}
    for source in SOURCES:
        files = pick_files(source)
        for relative in files:
            target = home / source.target / relative
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(os.path.join(source.root, relative), target)
            listing.update(f"{source.target}/{relative}\0{target.stat().st_size}\n".encode())
        given[f"{source.target} <- {source.root}"] = len(files)
    for relative, text in WRITTEN.items():
        target = home / relative
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(text)
    return given


def repeat_unit(home: Path, unit: int, link: bool):
    for folder, prefix in zip(REPEATED, ("archive", "old")):
        base = home / folder
        copy = base / f"{prefix}-{unit:02d}"
        copy.mkdir()
        for entry in sorted(os.listdir(base)):
            if entry.startswith(("archive-", "old-")):
                continue
            command = ["cp", "-a", *(["-l"] if link else []), str(base / entry), str(copy / entry)]
            subprocess.run(command, check=True)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("home", type=Path, help="folder to create; must not exist")
    parser.add_argument("units", type=int, help="about 10,000 files each")
    parser.add_argument("--link", action="store_true", help="hard-link the repeated units")
    args = parser.parse_args()
    home = args.home.resolve()
    if home.exists():
        print(f"{home} exists; remove it first", file=sys.stderr)
        return 2
    if args.units < 1:
        print("UNITS must be at least 1", file=sys.stderr)
        return 2
    home.mkdir(parents=True)
    listing = hashlib.sha256()
    given = fill_first_unit(home, listing)
    for unit in range(1, args.units):
        repeat_unit(home, unit, args.link)
    total = sum(len(files) for _, _, files in os.walk(home))
    lines = [f"units={args.units}", f"files={total}", f"file_list_sha256={listing.hexdigest()}"]
    lines += [f"source {name}: {count}" for name, count in given.items()]
    (home / "MANIFEST.txt").write_text("\n".join(lines) + "\n")
    print("\n".join(lines))
    print("folders:", *(str(home / name) for name in ("Desktop", "Documents", "Downloads")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
