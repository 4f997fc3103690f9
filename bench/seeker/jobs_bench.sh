#!/usr/bin/env bash
# Times `morwick-cli scan` reading on all hardware threads against the same scan on one
# thread (the sequential reference), over the same corpus in one run, checks that both
# print exactly the same records and diagnostics, and prints the speed-up and peak memory.
# Usage: bench/seeker/jobs_bench.sh [CORPUS_DIR]     (RUNS=N runs each, best kept; default 3)
set -euo pipefail
source "$(dirname "$0")/../corpus/bench_env.sh"

runs=${RUNS:-3}
bench_ensure_cli
bench_require_command scan
corpus=$(bench_ensure_corpus "${1:-}")
work="$bench_out/jobs_bench"
mkdir -p "$work"

find "$corpus/" -type f -iname '*.xml' -print0 >"$work/files"
bench_warm_cache "$work/files"

# Same output whatever the thread count: records on standard output, diagnostics on standard error.
"$MORWICK_CLI" scan --jobs 1 "$corpus" >"$work/one.out" 2>"$work/one.err" || true
"$MORWICK_CLI" scan --jobs 0 "$corpus" >"$work/all.out" 2>"$work/all.err" || true
if cmp -s "$work/one.out" "$work/all.out" && cmp -s "$work/one.err" "$work/all.err"; then
  same="identical"
else
  same="DIFFERENT"
fi

read -r one_wall one_rss _ < <(bench_measure "$runs" "$work/one.err" "$MORWICK_CLI" scan --jobs 1 "$corpus")
read -r all_wall all_rss _ < <(bench_measure "$runs" "$work/all.err" "$MORWICK_CLI" scan --jobs 0 "$corpus")

echo "corpus: $corpus ($(tr -cd '\0' <"$work/files" | wc -c) XML files, $(wc -l <"$work/one.out") records)"
echo "threads: $(nproc); output of --jobs 1 and of all threads: $same"
echo "scan --jobs 1:   ${one_wall} s, peak RSS $((one_rss / 1024)) MiB"
echo "scan (all):      ${all_wall} s, peak RSS $((all_rss / 1024)) MiB"
awk -v a="$one_wall" -v b="$all_wall" -v n="$(nproc)" \
  'BEGIN { printf "speed-up (one thread / all threads): %.2fx on %d threads\n", a / b, n }'
rm -rf "$work"
[ "$same" = identical ]
