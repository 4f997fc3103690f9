#!/usr/bin/env bash
# Disk use and time of a run over large cadastral plans, each copied once per number it
# holds, against the same copies made with cp (each a full copy of its source: how Morwick
# stored them before a run kept one file's bytes once, through hard links).
#
# Usage: bench/run/links_bench.sh
# Environment: MORWICK_CLI (a morwick-cli to use instead of building one), PLANS (default 4),
#   PLAN_MB (size of each plan, default 8), NUMBERS (parcels per plan, default 100),
#   EXTRACTS (small files beside them, default 200).
# Needs free disk for the cp copies: PLANS x PLAN_MB x NUMBERS MB (3.2 GB by default); every
# folder is made fresh under bench/out and removed at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../corpus/bench_env.sh"

plans=${PLANS:-4}
plan_mb=${PLAN_MB:-8}
numbers=${NUMBERS:-100}
extracts=${EXTRACTS:-200}
bench_ensure_cli
bench_require_command run
bench_require_command scan

mkdir -p "$bench_out"
work=$(mktemp -d "$bench_out/links-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$bench_python" "$here/plans_corpus.py" "$work/corpus" "$plans" "$plan_mb" "$numbers" "$extracts"
echo "morwick-cli: $MORWICK_CLI"
echo "corpus:      $plans plans of $plan_mb MB with $numbers parcels each, $extracts small extracts ($(du -sh "$work/corpus" | cut -f1))"
echo "load average before: $(cut -d" " -f1-3 /proc/loadavg) (other work on the machine skews the figures)"
echo
(cd "$work/corpus" && find . -type f -print0 >"$work/files.list" && bench_warm_cache "$work/files.list")

sync
# Both measurements end with sync, so that each pays for writing its bytes to disk.
read -r run_wall _ run_status < <(bench_measure 1 "$work/run.err" \
  bash -c "'$MORWICK_CLI' run '$work/corpus' --results '$work/results' && sync")
[ "$run_status" = 0 ] || { echo "warning: morwick-cli run exited with $run_status:" >&2; tail -n 5 "$work/run.err" >&2; }
sync
run_kb=$(du -sk "$work/results/all_xml_files" | cut -f1)
run_copies=$(find "$work/results/all_xml_files" -type f | wc -l)

"$MORWICK_CLI" scan "$work/corpus" >"$work/records.tsv" 2>/dev/null
mkdir "$work/copies"
read -r cp_copies unmatched _ < <("$bench_python" "$here/copy_floor.py" "$work/records.tsv" "$work/results" \
  "$work/copies" "$work/copy.sh")
[ "$unmatched" = 0 ] || echo "warning: $unmatched copies could not be traced to a source" >&2
rm -rf "$work/results"
sync
read -r cp_wall _ cp_status < <(bench_measure 1 "$work/cp.err" bash -c "bash '$work/copy.sh' && sync")
[ "$cp_status" = 0 ] || { echo "warning: the cp script failed:" >&2; tail -n 5 "$work/cp.err" >&2; }
cp_kb=$(du -sk "$work/copies" | cut -f1)

printf '%-36s %12s %10s %8s\n' "" "disk (MB)" "seconds" "copies"
printf '%-36s %12.1f %10.2f %8s\n' "morwick-cli run (bytes once)" "$(awk -v k="$run_kb" 'BEGIN{print k/1024}')" \
  "$run_wall" "$run_copies"
printf '%-36s %12.1f %10.2f %8s\n' "cp -p, one full copy per name" "$(awk -v k="$cp_kb" 'BEGIN{print k/1024}')" \
  "$cp_wall" "$cp_copies"
awk -v rk="$run_kb" -v ck="$cp_kb" -v rt="$run_wall" -v ct="$cp_wall" 'BEGIN {
  printf "%-36s %12.3f\n", "disk use: run / cp", (ck > 0 ? rk / ck : 0)
  printf "%-36s %12.3f   (the run also scans and writes the report; cp only copies)\n", "time: run / cp", (ct > 0 ? rt / ct : 0)
}'
