#!/usr/bin/env bash
# Runs every fuzz program of a fuzz build for the given seconds each, one after the other.
# The corpus grows in the build directory (seeded from fuzz/corpus/<target>); the first crash,
# leak, timeout or failed check stops the run, leaves its reproducer in <build>/crashes/ and
# fails. At the end: executions per second of each target.
#
#   fuzz/run.sh BUILD_DIR SECONDS [TARGET...]
set -uo pipefail
build=$1
seconds=$2
shift 2
source_dir=$(cd "$(dirname "$0")" && pwd)
if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for program in "$build"/fuzz/fuzz_*; do targets+=("$(basename "$program" | sed 's/^fuzz_//')"); done
fi

mkdir -p "$build/crashes"
report=""
for target in "${targets[@]}"; do
  program="$build/fuzz/fuzz_$target"
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  dict=()
  [ -f "$source_dir/$target.dict" ] && dict=(-dict="$source_dir/$target.dict")
  log="$build/crashes/$target.log"
  echo "== fuzz $target (${seconds}s)"
  "$program" "$corpus" "$source_dir/corpus/$target" "${dict[@]}" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -artifact_prefix="$build/crashes/$target-" -print_final_stats=1 >"$log" 2>&1
  status=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ $status -ne 0 ]; then
    tail -40 "$log"
    echo "fuzz $target FAILED; reproducer: $(ls -t "$build"/crashes/"$target"-* 2>/dev/null | head -1)"
    echo "replay it: $program <reproducer>"
    exit 1
  fi
  rate=$(( ${executions:-0} / (seconds > 0 ? seconds : 1) ))
  report+=$(printf '%-14s %10s executions  %8s exec/s' "$target" "${executions:-0}" "$rate")$'\n'
done
echo "== executions per second"
printf '%s' "$report"
