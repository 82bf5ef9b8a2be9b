#!/usr/bin/env bash
# Builds Lintrove and starts it. The window starts hidden: press
# left Super + left Shift + F to bring it forward.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# A desktop program: say so before minutes of building, not after.
if [[ -z "${DISPLAY:-}" ]]; then
  if [[ -n "${WAYLAND_DISPLAY:-}" ]]; then
    echo "Lintrove runs on Wayland through XWayland, but this session offers no X display (DISPLAY is unset)." >&2
    echo "Turn XWayland on in your desktop's settings, or log in to an X11 session, and run this again." >&2
  else
    echo "Lintrove is a desktop program, and no display was found (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
    echo "Run this from a terminal inside your desktop session. Over SSH, use the desktop's own terminal," >&2
    echo "or build only with scripts/build.sh." >&2
  fi
  exit 1
fi

# Only what running needs: the app, its page and its copy of ripgrep, none of the tests.
LINTROVE_BUILD_TARGETS=lintrove "$root/scripts/build.sh" "$root/build"
exec "$root/build/lintrove"
