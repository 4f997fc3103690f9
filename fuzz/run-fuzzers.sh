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
  echo "-- $name (-max_total_time=$seconds)"
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=0 "$corpus" "${seeds[@]}" 2>&1 | tail -n 3
  rm -rf "$corpus"
  ran=$((ran + 1))
done
echo "fuzz targets run: $ran"
