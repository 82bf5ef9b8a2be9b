#!/usr/bin/env bash
# Builds everything and runs every test: unit (sanitized build), page, end to end.
#
# The end-to-end tests mostly wait for the app, so what needs no display runs beside them: the
# sanitized build with its unit tests, and the page tests. Their output follows the end-to-end
# tests' own; the run fails if any of the three fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export LINTROVE_DEPS_FLAGS=--test

"$root/scripts/build.sh" "$root/build"

logs=$(mktemp -d)
# Each job in a process group of its own, so that an interrupted run ends them with their children.
set -m
jobs_started=()
stop_jobs() {
  for job in "${jobs_started[@]}"; do kill -- "-$job" 2>/dev/null || true; done
  rm -rf "$logs"
}
trap stop_jobs EXIT

(
  # The compiler yields to the app under test; the unit tests themselves run at our own priority,
  # as some compare their children's priority with their own.
  nice -n 10 "$root/scripts/build.sh" "$root/build-asan" -DLINTROVE_SANITIZE=ON -DLINTROVE_BUILD_APP=OFF
  ctest --test-dir "$root/build-asan" --output-on-failure -j"$(nproc)"
) >"$logs/unit" 2>&1 &
unit=$!
jobs_started+=("$unit")
(cd "$root/frontend" && npm test --silent) >"$logs/page" 2>&1 &
page=$!
jobs_started+=("$page")

echo "== end-to-end tests"
# Two workers: one runs every display test, the other the tests that need none (tests/e2e/conftest.py).
e2e_status=0
LINTROVE_BUILD="$root/build" /usr/bin/python3 -m pytest -q -p no:cacheprovider -n 2 --dist loadgroup \
  "$root/tests/e2e" || e2e_status=$?

unit_status=0
wait "$unit" || unit_status=$?
echo "== unit tests (ASan/UBSan)"
cat "$logs/unit"
page_status=0
wait "$page" || page_status=$?
echo "== page tests"
cat "$logs/page"
jobs_started=()

for status in "$unit_status" "$page_status" "$e2e_status"; do
  ((status == 0)) || exit "$status"
done
