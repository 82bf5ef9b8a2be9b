#!/usr/bin/env bash
# Installs what the build needs and builds Lintrove into build/ (or $1); further arguments go to
# CMake's configuration. LINTROVE_BUILD_TARGETS (space-separated) builds only those targets.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$root/build}
shift || true

"$root/scripts/install-deps.sh" ${LINTROVE_DEPS_FLAGS:-}
if [[ ! -d "$root/frontend/node_modules" || "$root/frontend/package-lock.json" -nt "$root/frontend/node_modules/.package-lock.json" ]]; then
  (cd "$root/frontend" && npm ci --no-audit --no-fund --loglevel=error)
fi
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
targets=()
for target in ${LINTROVE_BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$build_dir" -j"$(nproc)" "${targets[@]}"
