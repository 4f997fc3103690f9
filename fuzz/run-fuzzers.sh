#!/usr/bin/env bash
# Runs every fuzz target built in DIR for SECONDS each, starting from its seed corpus.
# Usage: fuzz/run-fuzzers.sh BUILD_FUZZ_DIR SECONDS
set -euo pipefail
dir=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
# Known faults inside FreeXL are suppressed (see the two files); everything else stays fatal.
export ASAN_OPTIONS="suppressions=$here/asan-suppressions.txt${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$here/lsan-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
shopt -s nullglob
ran=0
for target in "$dir"/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=$(mktemp -d)
  seeds=()
  [ -d "$here/corpus/${name#fuzz_}" ] && seeds=("$here/corpus/${name#fuzz_}")
  limits=(-max_total_time="$seconds")
  # FreeXL 1.0.6 itself reads out of bounds on some damaged workbooks (inputs in
  # fuzz/known_library_faults/), which mutation finds within seconds: by default the .xls
  # target only replays its seeds, so that a fault of our own reader still shows.
  # FUZZ_FREEXL=1 fuzzes it like the others.
  if [ "$name" = fuzz_xls_reader ] && [ -z "${FUZZ_FREEXL:-}" ]; then limits=(-runs=0); fi
  echo "-- $name (${limits[*]})"
  "$target" "${limits[@]}" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 \
    "$corpus" "${seeds[@]}" 2>&1 | tail -n 3
  rm -rf "$corpus"
  ran=$((ran + 1))
done
echo "fuzz targets run: $ran"
