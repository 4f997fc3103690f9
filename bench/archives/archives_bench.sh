#!/usr/bin/env bash
# Times `morwick-cli scan` over registry deliveries (Response-<n>.zip holding <name>.zip holding
# the document and its signature) against the same scan over the same documents unpacked, in one
# run: (a) the mixed corpus, (b) the large cadastral plan. Checks that both scans find the same
# numbers, and prints the times, peak memory, the ratios and the targets.
#
# Usage: bench/archives/archives_bench.sh [CORPUS_DIR]
#   CORPUS_DIR  the mixed corpus (default bench/out/corpus, generated when absent); the large
#               plan is the .xml file in CORPUS_DIR/../big/. The deliveries are packed once into
#               bench/out/packed/ (about a minute).
# Environment: MORWICK_CLI (a morwick-cli to use instead of building one), RUNS (default 3).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../corpus/bench_env.sh"

runs=${RUNS:-3}
corpus=$(bench_ensure_corpus "${1:-}")
bench_ensure_cli
big_dir="$(dirname "$corpus")/big"
packed="$bench_out/packed"
if [ ! -f "$packed/done" ] || [ "$corpus" -nt "$packed/done" ]; then
  rm -rf "$packed"
  echo "Packing the corpus as deliveries into $packed ..." >&2
  "$bench_python" "$here/pack_deliveries.py" "$corpus" "$packed/corpus" >&2
  [ -d "$big_dir" ] && "$bench_python" "$here/pack_deliveries.py" "$big_dir" "$packed/big" >&2
  touch "$packed/done"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "morwick-cli: $MORWICK_CLI"
echo "unpacked: $corpus ($(find "$corpus/" -type f -iname '*.xml' | wc -l) XML files)"
echo "packed:   $packed/corpus ($(find "$packed/corpus" -type f -name '*.zip' | wc -l) deliveries," \
  "$(du -sb "$packed/corpus" | awk '{ printf "%.1f", $1 / 1e6 }') MB)"
echo "best of $runs rounds, page cache warm; wall and cpu (user + system) time in seconds, peak resident memory in MB"
echo "load average before: $(cut -d" " -f1-3 /proc/loadavg) (other work on the machine skews the figures)"
echo

# Both scans must find the same numbers in the same documents: compare the numbers in order
# and the count of records (the paths differ by design).
"$MORWICK_CLI" scan "$corpus" 2>/dev/null | cut -f2 | sort >"$work/unpacked.numbers"
"$MORWICK_CLI" scan "$packed/corpus" 2>/dev/null | cut -f2 | sort >"$work/packed.numbers"
cmp -s "$work/unpacked.numbers" "$work/packed.numbers" ||
  bench_fail "the packed scan found other numbers than the unpacked one"
echo "same numbers found: $(wc -l <"$work/packed.numbers") records"
echo

declare -A wall cpu rss
less() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }
measure() {
  local key=$1 w kb c st
  shift
  read -r w kb c st < <(bench_time_once "$work/$key.err" "$@")
  [ "$st" = 0 ] || { tail -n 5 "$work/$key.err" >&2; bench_fail "$key exited with status $st"; }
  if [ -z "${wall[$key]:-}" ] || less "$w" "${wall[$key]}"; then wall[$key]=$w; fi
  if [ -z "${cpu[$key]:-}" ] || less "$c" "${cpu[$key]}"; then cpu[$key]=$c; fi
  kb=$(awk -v kb="$kb" 'BEGIN { printf "%.1f", kb / 1024 }')
  if [ -z "${rss[$key]:-}" ] || less "${rss[$key]}" "$kb"; then rss[$key]=$kb; fi
}

find "$corpus/" "$packed/" -type f -print0 >"$work/all.list"
bench_warm_cache "$work/all.list"
[ -d "$big_dir" ] && find "$big_dir" -type f -exec cat {} + >/dev/null
# The two take turns in every round, so that a change in the machine's load falls on both.
for ((round = 1; round <= runs; round++)); do
  measure mixed_unpacked "$MORWICK_CLI" scan "$corpus"
  measure mixed_packed "$MORWICK_CLI" scan "$packed/corpus"
  if [ -d "$packed/big" ]; then
    measure big_unpacked "$MORWICK_CLI" scan "$big_dir"
    measure big_packed "$MORWICK_CLI" scan "$packed/big"
  fi
done

row() { printf '%-8s %-10s %10s %10s %14s\n' "$@"; }
row "input" "documents" "wall s" "cpu s" "peak RSS MB"
for key in mixed_unpacked mixed_packed big_unpacked big_packed; do
  [ -n "${wall[$key]:-}" ] || continue
  row "${key%_*}" "${key#*_}" "${wall[$key]}" "${cpu[$key]}" "${rss[$key]}"
done
echo

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
verdict() { awk -v m="$1" -v op="$2" -v l="$3" 'BEGIN { ok = (op == "<=") ? (m <= l) : (m < l); print ok ? "PASS" : "MISS" }'; }
check() { printf '%-40s %10s %12s %6s\n' "$@"; }
check "measure" "measured" "target" ""
r=$(ratio "${wall[mixed_packed]}" "${wall[mixed_unpacked]}")
check "mixed: packed / unpacked" "$r" "<= 2.00" "$(verdict "$r" "<=" 2.00)"
check "mixed: packed / unpacked, cpu time" "$(ratio "${cpu[mixed_packed]}" "${cpu[mixed_unpacked]}")" "-" ""
if [ -n "${wall[big_packed]:-}" ]; then
  check "large plan: packed / unpacked" "$(ratio "${wall[big_packed]}" "${wall[big_unpacked]}")" "-" ""
  check "large plan packed: peak RSS MB" "${rss[big_packed]}" "< 96" "$(verdict "${rss[big_packed]}" "<" 96)"
fi
