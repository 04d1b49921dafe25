#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ and runs each for a bounded
# time, all at once (one process per target), starting from the seeds in
# fuzz/corpus/<target>/. Usage:
#   fuzz/run.sh [SECONDS_PER_TARGET] [TARGET...]     (default 60 s, every target)
# The growing corpora are kept in build-fuzz/corpus/<target>/, logs in
# build-fuzz/logs/<target>.log, any crashing input in build-fuzz/findings/<target>/.
# Ends with one line per target: executions, corpus size, and whether it found
# anything; exits non-zero when one did.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
build=build-fuzz
# The readers take paths: the inputs go through files, in memory where there is room.
[[ -d /dev/shm && -w /dev/shm ]] && export TMPDIR=/dev/shm

scripts/install-deps.sh --clang
CC=clang CXX=clang++ cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"

targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in fuzz/targets/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

mkdir -p "$build/logs"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/findings/$t"
  "$build/fuzz_$t" "$build/corpus/$t" "fuzz/corpus/$t" \
    -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=4096 \
    -artifact_prefix="$build/findings/$t/" -print_final_stats=1 \
    >"$build/logs/$t.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  wait "${pids[$i]}" || status=1
done

printf '%-28s %12s %8s  %s\n' target executions corpus result
for t in "${targets[@]}"; do
  log="$build/logs/$t.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  found=$(ls "$build/findings/$t" | wc -l)
  result=clean
  ((found > 0)) && result="FOUND $found input(s), see $log"
  printf '%-28s %12s %8s  %s\n' "$t" "${runs:-?}" "$(ls "$build/corpus/$t" | wc -l)" "$result"
done
exit $status
