#!/usr/bin/env bash
# Times a whole `morwick-cli run` over the corpus with its spreadsheet list, split by stage,
# and compares it with its floor: the scan alone plus copying the same files with cp alone; then
# runs it again into the same results with nothing changed, against the scan alone.
#
# Usage: bench/run/run_bench.sh [CORPUS_DIR]
#   CORPUS_DIR  the mixed corpus (default bench/out/corpus, generated when absent); the list
#               is CORPUS_DIR/../list.xlsx
# Environment: MORWICK_CLI (a morwick-cli to use instead of building one), RUNS (scan runs, default 3).
# Needs free disk space for two sets of copies (the generator prints their size); every
# results and copy folder is made fresh under bench/out and removed at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../corpus/bench_env.sh"

runs=${RUNS:-3}
corpus=$(bench_ensure_corpus "${1:-}")
list="$(dirname "$corpus")/list.xlsx"
[ -f "$list" ] || bench_fail "no spreadsheet at $list (generate_corpus.py --list-rows writes it)"
bench_ensure_cli
bench_require_command run
bench_require_command scan

mkdir -p "$bench_out"
work=$(mktemp -d "$bench_out/run-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

(cd "$corpus" && find . -type f -iname '*.xml' -print0) >"$work/files.list"
echo "morwick-cli: $MORWICK_CLI"
echo "corpus:      $corpus ($(tr -cd '\0' <"$work/files.list" | wc -c) XML files)"
echo "list:        $list"
echo "load average before: $(cut -d" " -f1-3 /proc/loadavg) (other work on the machine skews the figures)"
echo
(cd "$corpus" && bench_warm_cache "$work/files.list")
cat "$list" >/dev/null

# The run, into a results folder that does not exist yet; earlier writes are flushed first so
# that their write-back does not land in this measurement.
sync
echo "== morwick-cli run, time by stage"
run_status=0
# Its peak memory is the largest of the timer's and the run's (the timer takes about 10 MB).
/usr/bin/time -f '%M' -o "$work/run.peak" \
  "$bench_python" "$here/stage_timer.py" --stdout "$work/run.out" --log "$work/run.log" --total-file "$work/run.total" \
  -- "$MORWICK_CLI" run "$corpus" "$list" --results "$work/results" || run_status=$?
run_kb=$(tail -n 1 "$work/run.peak")
if [ "$run_status" != 0 ]; then
  echo "warning: morwick-cli run exited with status $run_status; the last lines on standard error:" >&2
  tail -n 5 "$work/run.log" >&2
fi
run_total=$(cat "$work/run.total")
all_copies=$(find "$work/results/all_xml_files" -type f 2>/dev/null | wc -l)
matching_copies=$(find "$work/results/matching_cadastral_files" -type f 2>/dev/null | wc -l)
echo "results message:"
sed 's/^/  /' "$work/run.out"
echo

# The same run again into the same results with nothing changed: the copies that still hold
# their sources' bytes are left as they are, so it should cost about a scan.
echo "== the same run again into the same results, nothing changed (best of $runs)"
read -r rerun_wall rerun_kb rerun_status < <(bench_measure "$runs" "$work/rerun.err" "$MORWICK_CLI" run "$corpus" \
  "$list" --results "$work/results")
[ "$rerun_status" = 0 ] || echo "warning: the second morwick-cli run exited with status $rerun_status" >&2
echo

echo "== floor: scan alone (best of $runs) and cp alone"
read -r scan_wall scan_kb scan_status < <(bench_measure "$runs" "$work/scan.err" "$MORWICK_CLI" scan "$corpus")
[ "$scan_status" = 0 ] || echo "warning: morwick-cli scan exited with status $scan_status" >&2
"$MORWICK_CLI" scan "$corpus" >"$work/records.tsv" 2>/dev/null || true

mkdir "$work/copies"
read -r copies unmatched folders < <("$bench_python" "$here/copy_floor.py" "$work/records.tsv" "$work/results" \
  "$work/copies" "$work/copy.sh")
[ "$unmatched" = 0 ] || echo "warning: $unmatched copies could not be traced to a source; copied another file instead" >&2
rm -rf "$work/results"
sync
read -r cp_wall _ cp_status < <(bench_measure 1 "$work/cp.err" bash "$work/copy.sh")
[ "$cp_status" = 0 ] || { echo "warning: the cp script failed:" >&2; tail -n 5 "$work/cp.err" >&2; }

printf '%-40s %10s\n' "" "seconds"
printf '%-40s %10.2f   (peak %d MB)\n' "morwick-cli run (whole)" "$run_total" $((run_kb / 1024))
printf '%-40s %10.2f\n' "morwick-cli scan alone" "$scan_wall"
printf '%-40s %10.2f   (%s copies: %s + %s; %s cp batches)\n' "cp alone" "$cp_wall" "$copies" "$all_copies" \
  "$matching_copies" "$folders"
printf '%-40s %10.2f   (peak %d MB)\n' "morwick-cli run again, nothing changed" "$rerun_wall" $((rerun_kb / 1024))
awk -v run="$run_total" -v scan="$scan_wall" -v cp="$cp_wall" -v rerun="$rerun_wall" \
  -v peak="$(( (run_kb > rerun_kb ? run_kb : rerun_kb) / 1024 ))" 'BEGIN {
  floor = scan + cp
  r = floor > 0 ? run / floor : 0
  printf "%-40s %10.2f   target <= 1.50   %s\n", "run / (scan + cp)", r, (r <= 1.5 ? "PASS" : "MISS")
  s = scan > 0 ? rerun / scan : 0
  printf "%-40s %10.2f   target <= 1.50   %s\n", "run again / scan", s, (s <= 1.5 ? "PASS" : "MISS")
  printf "%-40s %7d MB   target <= 96 MB  %s\n", "peak memory of a run", peak, (peak <= 96 ? "PASS" : "MISS")
}'
