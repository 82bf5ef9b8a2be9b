#!/usr/bin/env bash
# Builds Lintrove and starts it. The window starts hidden: press
# left Super + left Shift + F to bring it forward.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" "$root/build"
exec "$root/build/lintrove"
