#!/usr/bin/env bash
# Every benchmark program run once, whole, at its smallest size and with a
# short minimum time: CI's proof that no benchmark has rotted (an abort, a
# benchmark that skips with an error, a hang). The figures of such a run mean
# nothing; `make bench` gives the real ones.
#
# Usage: bench/smoke.sh BUILD_DIR. What holds: exit 0 only when every
# bench_* program of BUILD_DIR/bench ended with 0 within its time limit and
# reported no benchmark with an error.
set -uo pipefail
build=$(cd "${1:?usage: bench/smoke.sh BUILD_DIR}" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The smallest models the benchmarks that read a size take.
export BRX_BENCH_ANSYS_N=2000 BRX_BENCH_PATRAN_N=2000 BRX_BENCH_NODES=2000 BRX_BENCH_ELEMENTS=2000

failed=0
ran=0
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  start=$SECONDS
  (cd "$out" && timeout -k 10 600 "$b" --benchmark_min_time=0.01 \
     --benchmark_out="$out/$name.json" --benchmark_out_format=json >"$out/$name.log" 2>&1)
  rc=$?
  ran=$((ran + 1))
  if [ "$rc" != 0 ]; then
    echo "-- $name: FAILED (exit $rc)"
    tail -30 "$out/$name.log"
    failed=1
  elif grep -q '"error_occurred": true' "$out/$name.json"; then
    echo "-- $name: FAILED (a benchmark reported an error)"
    grep -B3 -A2 '"error_occurred": true' "$out/$name.json" | grep -E '"name"|"error_message"'
    failed=1
  else
    echo "-- $name: ran whole ($((SECONDS - start)) s)"
  fi
done
[ "$ran" -gt 0 ] || { echo "no benchmark programs in $build/bench"; exit 1; }
exit "$failed"
