"""A search's name rows come before its content pass ends, and a newer search stops the older ones:
their search tool processes end and are reaped. The content pass is held by a stand-in for the
search tool, which otherwise hands every run on to ripgrep."""

from __future__ import annotations

import shutil

import log_lines as L
from harness import BUILD, wait_until
from test_children import gone

# Lists like ripgrep; a content pass (any run that is no listing) notes its process id and waits
# for a file named "release".
HELD_CONTENT_PASS = """#!/bin/sh
here=$(dirname "$0")
if [ "$1" != "--files" ]; then
  echo $$ >> "$here/content-started"
  while [ ! -e "$here/release" ]; do sleep 0.05; done
fi
exec "$here/real-rg" "$@"
"""


def app_with_held_content_pass(tmp_path):
    app_dir = tmp_path / "app"
    (app_dir / "binary").mkdir(parents=True)
    shutil.copy(BUILD / "lintrove", app_dir / "lintrove")
    shutil.copy(BUILD / "binary" / "rg", app_dir / "binary" / "real-rg")
    tool = app_dir / "binary" / "rg"
    tool.write_text(HELD_CONTENT_PASS)
    tool.chmod(0o755)
    return app_dir / "lintrove", app_dir / "binary"


def content_passes(binary) -> list[int]:
    started = binary / "content-started"
    return [int(pid) for pid in started.read_text().split()] if started.exists() else []


def start(launch, sandbox, executable):
    for name in ("quasar-alpha.txt", "Quasar-beta.md"):
        (sandbox.home / "Documents" / name).parent.mkdir(parents=True, exist_ok=True)
        (sandbox.home / "Documents" / name).write_text("nothing\n")
    (sandbox.home / "Documents" / "notes.txt").write_text("a quasar inside\n")
    app = launch(executable, env=sandbox.env())
    app.wait_armed()
    wait_until(lambda: any((L.values_of(L.INDEX_BUILT, line) or ("",))[0] == "3" for line in app.log_messages()),
               what="the name index built")
    app.summon()
    app.bar_height = wait_until(app.shape_height, timeout=30, what="the page's first shape")
    return app


def test_name_rows_are_drawn_before_the_content_pass_ends(launch, sandbox, tmp_path):
    executable, binary = app_with_held_content_pass(tmp_path)
    app = start(launch, sandbox, executable)
    empty = app.bar_height
    held = len(content_passes(binary))

    app.type_text("quasar")
    # On a busy machine a pause between two keys may search a part of the word first: what follows
    # is about the search of the whole word, whose name pass comes from the index.
    def since_whole_word_searched():
        messages = app.log_messages()
        called = [i for i, line in enumerate(messages) if line == L.search_called("quasar")]
        return messages[called[-1]:] if called else None

    def names_from_index():
        since = since_whole_word_searched()
        return since and any(line.startswith(L.prefix(L.NAMES_FROM_INDEX)) for line in since)

    wait_until(names_from_index, what="the whole word's names from the index")
    wait_until(lambda: len(content_passes(binary)) > held, what="the content pass held")
    # Two name rows while the content pass is still held.
    names_only = wait_until(lambda: (lambda h: h if h and h > empty else None)(app.shape_height()),
                            what="name rows drawn")
    assert not any(line.startswith(L.prefix(L.SEARCH_DONE)) for line in since_whole_word_searched())

    (binary / "release").touch()
    app.wait_for_log(L.search_done(3))
    # The content hit is added below the name rows.
    wait_until(lambda: (app.shape_height() or 0) > names_only, what="the content row drawn")


def test_a_newer_search_and_an_emptied_field_stop_the_older_searches(launch, sandbox, tmp_path):
    executable, binary = app_with_held_content_pass(tmp_path)
    app = start(launch, sandbox, executable)
    held = len(content_passes(binary))

    app.type_text("quasar")
    wait_until(lambda: len(content_passes(binary)) > held, what="the first search's content pass")
    first = content_passes(binary)[-1]
    app.type_text("-b")
    wait_until(lambda: len(content_passes(binary)) > held + 1, what="the second search's content pass")
    second = content_passes(binary)[-1]
    # The first one's tool is ended and reaped; the second one runs on.
    wait_until(lambda: gone(first), what="the superseded search's tool gone")
    assert not gone(second)

    app.keys("key", "ctrl+a", "key", "BackSpace")
    wait_until(lambda: gone(second), what="every search's tool gone once the field is empty")
    app.wait_for_log(L.line(L.SEARCH_STOPPED, L.quoted("quasar-b")))
