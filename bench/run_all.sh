#!/usr/bin/env bash
# Runs every benchmark against one build and prints one report (also kept in bench/results/); a
# benchmark that fails is reported and the others still run.
#
#   bench/run_all.sh [BUILD_DIR]      (default: build)
#
# The corpora live outside the repository, in LINTROVE_BENCH_CORPUS (the 10-unit corpus, about
# 100,000 files) and LINTROVE_BENCH_BIG_CORPUS (the 200,000-record answer), by default under
# ${XDG_CACHE_HOME:-~/.cache}/lintrove-bench. The 10-unit corpus is made once by
# bench/corpus/make_corpus.py and reused while its MANIFEST.txt says 10 units. The known-item
# benchmark copies the system's shared data, headers and Python library there once (about 1.3 GB).
# Takes 30-45 minutes on 2 cores, longer under load.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
corpora=${XDG_CACHE_HOME:-$HOME/.cache}/lintrove-bench
corpus=${LINTROVE_BENCH_CORPUS:-$corpora/corpus-10}
big_corpus=${LINTROVE_BENCH_BIG_CORPUS:-$corpora/answer-200k}
python=/usr/bin/python3

if ! grep -qx 'units=10' "$corpus/MANIFEST.txt" 2>/dev/null; then
  echo "== generating the 10-unit corpus in $corpus"
  rm -rf "$corpus"
  "$python" "$root/bench/corpus/make_corpus.py" "$corpus" 10
fi

mkdir -p "$root/bench/results"
report="$root/bench/results/$(date -u +%Y%m%dT%H%M%SZ).txt"
export LINTROVE_BUILD="$build"
{
  echo "== machine"
  echo "nproc $(nproc); $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
  echo "RAM $(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo); load at start: $(cut -d' ' -f1-3 /proc/loadavg)"
  source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
  echo "build $build from $source_dir$(git -C "$source_dir" rev-parse --short HEAD 2>/dev/null | sed 's/^/ at /')"
  echo
  echo "== 1. lintrove-search vs the two raw rg passes back to back"
  "$python" "$root/bench/search/run.py" "$build" "$corpus" --rounds 7 || echo "(this benchmark failed with status $?)"
  echo
  echo "== 2-4. the app: start-up, memory, keystroke to rows, a 200,000-record answer"
  "$python" "$root/bench/app/run_bench.py" --corpus "$corpus" --big-corpus "$big_corpus" || echo "(this benchmark failed with status $?)"
  echo
  echo "== 2-3 again in WebKit's default, accelerated mode, as users get it (no 200,000-record run there)"
  "$python" "$root/bench/app/run_bench.py" --corpus "$corpus" --accelerated --only startup,memory,keystroke \
    || echo "(this benchmark failed with status $?)"
  echo
  echo "== name rows as you type, and what an answer costs the page (web process memory, bytes sent)"
  "$python" "$root/bench/app/run_bench.py" --corpus "$corpus" --only typing,answers || echo "(this benchmark failed with status $?)"
  "$python" "$root/bench/bridge/answer_bytes.py" --corpus "$corpus" "$build" || echo "(this benchmark failed with status $?)"
  echo
  echo "== the best 50 name rows: picked by the index, and where a wanted file lands (a copy of system files)"
  timeout 900 "$python" "$root/bench/rank/best_rows.py" "$corpus" --build "now=$build" || echo "(this benchmark failed with status $?)"
  timeout 1800 "$python" "$root/bench/rank/known_item.py" "$build" || echo "(this benchmark failed with status $?)"
  echo
  echo "== 4b. bridge alone (test probe): native answer to promise, longest frame gap"
  "$python" "$root/bench/bridge/run_bench.py" --rounds 3 || echo "(this benchmark failed with status $?)"
  echo
  echo "== the name index: names from the index against ripgrep's listing"
  timeout 1200 "$python" "$root/bench/index/run.py" "$build" "$corpus" || echo "(this benchmark failed with status $?)"
  echo
  echo "== the content index: content hits from it against ripgrep's content pass"
  timeout 1500 "$python" "$root/bench/content/run.py" "$build" "$corpus" --rounds 3 || echo "(this benchmark failed with status $?)"
  echo
  echo "== the app hidden: processor time and wake-ups of its threads and of WebKit's"
  "$python" "$root/bench/app/idle.py" --home "$corpus" --seconds 60 || echo "(this benchmark failed with status $?)"
  echo
  echo "== chord to window mapped"
  "$python" "$root/bench/hotkey/run_bench.py" --rounds 20 || echo "(this benchmark failed with status $?)"
  echo
  echo "load at end: $(cut -d' ' -f1-3 /proc/loadavg)"
} 2>&1 | tee "$report"
echo "report kept in $report"
