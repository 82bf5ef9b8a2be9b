"""The debug log's lines that tests and benchmarks wait for, read from src/core/log_lines.h.

The header names each text once; this module gives its constants under Python names
(kHotkeyStarted is HOTKEY_STARTED), so a change of wording is one edit there. "{}" marks
where a value goes: `line(SEARCH_DONE, 3)` is the whole line, `prefix(INDEX_BUILT)` its
text before the first value, `values_of(INDEX_BUILT, text)` the values in a line of that form.
"""

from __future__ import annotations

import ast
import os
import re
from pathlib import Path

HEADER = Path(__file__).resolve().parents[2] / "src" / "core" / "log_lines.h"

_CONSTANT = re.compile(r'^inline constexpr std::string_view k(\w+) =\s*((?:"(?:[^"\\]|\\.)*"\s*)+);', re.M)


def _python_name(cpp_name: str) -> str:
    return re.sub(r"(?<!^)(?=[A-Z])", "_", cpp_name).upper()


def _read_forms(header: Path) -> dict[str, str]:
    forms = {}
    for name, literals in _CONSTANT.findall(header.read_text()):
        # The header's literals use only the escapes C++ and Python share.
        forms[_python_name(name)] = "".join(ast.literal_eval(part) for part in re.findall(r'"(?:[^"\\]|\\.)*"',
                                                                                         literals))
    return forms


FORMS = _read_forms(HEADER)
globals().update(FORMS)


def line(form: str, *values) -> str:
    """The form with each "{}" replaced by the next value, as the app's logLine() does."""
    pieces = form.split("{}")
    assert len(pieces) == len(values) + 1, f"{form!r} takes {len(pieces) - 1} values"
    return "".join(piece + str(value) for piece, value in zip(pieces, values)) + pieces[-1]


def prefix(form: str) -> str:
    """What every line of this form starts with."""
    return form.split("{}")[0]


def pattern(form: str) -> re.Pattern:
    """A regular expression matching a whole line of this form, one group per value."""
    return re.compile("^" + "(.*?)".join(re.escape(piece) for piece in form.split("{}")) + "$")


def values_of(form: str, text: str) -> tuple[str, ...] | None:
    """The values in a line of this form, or None when the line has another form."""
    found = pattern(form).match(text)
    return found.groups() if found else None


def quoted(text: str) -> str:
    """A text as the log quotes it, for the plain texts tests use (no quotes, backslashes or
    control characters in them)."""
    assert not re.search(r'["\\\x00-\x1f\x7f]', text), f"{text!r} needs the log's escapes"
    return f'"{text}"'


def search_called(query: str, folder: str | None = None) -> str:
    """The line of a search for query: in folder (the default folders when "") once it is not blank."""
    if folder is None:
        return line(SEARCH_CALLED, quoted(query))  # noqa: F821 (read from the header)
    return line(SEARCH_CALLED_IN, quoted(query), quoted(folder))  # noqa: F821


def search_done(results: int) -> str:
    return line(SEARCH_DONE, results)  # noqa: F821


# The chord is armed: the keyboard hook observes keys from here on.
HOTKEY_ARMED = line(HOTKEY_STARTED, "true")  # noqa: F821
# Either form of the file-name pass's line.
NAME_PASS = os.path.commonprefix([prefix(NAMES_LISTED), prefix(NAMES_FROM_INDEX)])  # noqa: F821
