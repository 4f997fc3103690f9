#!/usr/bin/env bash
# Runs every fuzz target built in DIR for SECONDS each, starting from its seed corpus.
# Usage: fuzz/run-fuzzers.sh BUILD_FUZZ_DIR SECONDS
set -euo pipefail
dir=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
shopt -s nullglob
ran=0
for target in "$dir"/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=$(mktemp -d)
  seeds=()
  [ -d "$here/corpus/${name#fuzz_}" ] && seeds=("$here/corpus/${name#fuzz_}")
  # FreeXL 1.0.6 reads out of bounds on some damaged workbooks (fuzz/known_library_faults/),
  # which mutation finds within seconds. Morwick runs it only in the helper program, so the
  # target of the helper's reading tolerates the reports made inside FreeXL itself (see the two
  # files); every other report, and every report of every other target, stays fatal.
  suppressions=()
  if [ "$name" = fuzz_xls_reader ]; then
    suppressions=(ASAN_OPTIONS="suppressions=$here/asan-suppressions.txt${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
      LSAN_OPTIONS="suppressions=$here/lsan-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}")
  fi
  echo "-- $name (-max_total_time=$seconds)"
  env "${suppressions[@]}" "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=0 "$corpus" "${seeds[@]}" 2>&1 | tail -n 3
  rm -rf "$corpus"
  ran=$((ran + 1))
done
echo "fuzz targets run: $ran"
