#!/usr/bin/env bash
# Builds everything and runs every test: unit (sanitized build), page, end to end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export LINTROVE_DEPS_FLAGS=--test

"$root/scripts/build.sh" "$root/build"
"$root/scripts/build.sh" "$root/build-asan" -DLINTROVE_SANITIZE=ON -DLINTROVE_BUILD_APP=OFF

echo "== unit tests (ASan/UBSan)"
ctest --test-dir "$root/build-asan" --output-on-failure -j"$(nproc)"

echo "== page tests"
(cd "$root/frontend" && npm test --silent)

echo "== end-to-end tests"
# Two workers: one runs every display test, the other the tests that need none (tests/e2e/conftest.py).
LINTROVE_BUILD="$root/build" /usr/bin/python3 -m pytest -q -p no:cacheprovider -n 2 --dist loadgroup "$root/tests/e2e"
