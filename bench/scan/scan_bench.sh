#!/usr/bin/env bash
# Times `morwick-cli scan --jobs 1` against a plain read of the same files (bench/scan/plain_read:
# open, read to the end, close), pugixml's parse of each into a tree (bench/scan/pugixml_parse),
# libxml2's SAX2 parse alone (bench/scan/libxml2_sax_parse), ripgrep searching the number
# pattern on one thread (`rg -j1`), the same scan with every document sent to libxml2
# (MORWICK_XML_PARSER=libxml2) and libxml2's own streaming parse (`xmllint --stream --noout`),
# all on one thread and on the same files in one run: (a) the mixed corpus, (b) the large
# cadastral plan alone. Counts the system calls the scan makes per document (strace). Checks that `scan --json` gives the same output on both reading
# paths. The large plan is also read on all processors (in parts, one a thread), against one
# thread, with the same output. A document made of one 100 MB run of text (an embedded file)
# shows that memory does not grow with a run. Prints the times, peak memory, the ratios and the targets.
#
# Usage: bench/scan/scan_bench.sh [CORPUS_DIR]
#   CORPUS_DIR  the mixed corpus (default bench/out/corpus, generated when absent); the large
#               plan is the .xml file in CORPUS_DIR/../big/
# Environment: MORWICK_CLI (a morwick-cli to use instead of building one), RUNS (default 3),
#   BASELINE_CLI (an earlier morwick-cli: its `scan --json` must be the same on both paths).
set -euo pipefail
source "$(dirname "$0")/../corpus/bench_env.sh"

runs=${RUNS:-3}
cores=$(nproc)
pattern='\d{1,2}:\d{1,2}:\d{6,8}:\d{1,5}'
for tool in xmllint rg strace; do command -v "$tool" >/dev/null || bench_fail "$tool is missing (scripts/install-deps.sh)"; done

corpus=$(bench_ensure_corpus "${1:-}")
bench_ensure_cli
bench_require_command scan

# The references of our own (bench/scan/*.cpp), built in Release beside morwick-cli's build.
references="$bench_root/build/bench-scan"
if ! { cmake -S "$bench_root" -B "$references" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORWICK_BUILD_BENCH=ON \
         -DMORWICK_BUILD_GUI=OFF -DMORWICK_BUILD_TESTS=OFF &&
       cmake --build "$references" --target plain_read libxml2_sax_parse pugixml_parse -j2; } >"$bench_out/build-scan.log" 2>&1; then
  tail -n 20 "$bench_out/build-scan.log" >&2
  bench_fail "building the references failed (libpugixml-dev missing? scripts/install-deps.sh; log: $bench_out/build-scan.log)"
fi
plain_read="$references/bench/plain_read"
pugixml_parse="$references/bench/pugixml_parse"
libxml2_parse="$references/bench/libxml2_sax_parse"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The same files for every tool: regular files whose names end in .xml in any letter case.
(cd "$corpus" && find . -type f -iname '*.xml' -print0) >"$work/mixed.list"
mixed_files=$(tr -cd '\0' <"$work/mixed.list" | wc -c)
[ "$mixed_files" -gt 0 ] || bench_fail "no .xml files under $corpus"
mixed_mb=$(cd "$corpus" && xargs -0 -s 2000000 -a "$work/mixed.list" du -b --apparent-size |
  awk '{ s += $1 } END { printf "%.1f", s / 1e6 }')

big_dir="$(dirname "$corpus")/big"
big_file=""
if [ -d "$big_dir" ]; then
  big_file=$(find "$big_dir" -maxdepth 1 -type f -iname '*.xml' | head -n 1)
fi

[ -n "$big_file" ] && printf '%s\0' "$big_file" >"$work/big.list"

echo "morwick-cli: $MORWICK_CLI"
echo "mixed corpus: $corpus ($mixed_files XML files, $mixed_mb MB)"
[ -n "$big_file" ] && echo "large plan:   $big_file ($(du -b --apparent-size "$big_file" | awk '{ printf "%.1f", $1 / 1e6 }') MB)"
echo "best of $runs rounds, page cache warm; wall and cpu (user + system) time in seconds, peak resident memory in MB"
echo "load average before: $(cut -d" " -f1-3 /proc/loadavg) (other work on the machine skews the figures)"
echo

declare -A wall cpu rss status
# measure KEY command...: one timed run; keeps the best wall[KEY] and cpu[KEY], the highest rss[KEY] (MB)
# and the last status[KEY].
less() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }
measure() {
  local key=$1 w kb c st
  shift
  read -r w kb c st < <(bench_time_once "$work/$key.err" "$@")
  if [ -z "${wall[$key]:-}" ] || less "$w" "${wall[$key]}"; then wall[$key]=$w; fi
  if [ -z "${cpu[$key]:-}" ] || less "$c" "${cpu[$key]}"; then cpu[$key]=$c; fi
  kb=$(awk -v kb="$kb" 'BEGIN { printf "%.1f", kb / 1024 }')
  if [ -z "${rss[$key]:-}" ] || less "${rss[$key]}" "$kb"; then rss[$key]=$kb; fi
  status[$key]=$st
}

cd "$corpus"
bench_warm_cache "$work/mixed.list"
[ -n "$big_file" ] && cat "$big_file" >/dev/null
# The programs take turns in every round, so that a change in the machine's load falls on all of them.
for ((round = 1; round <= runs; round++)); do
  measure mixed_morwick "$MORWICK_CLI" scan --jobs 1 .
  measure mixed_read "$plain_read" "$work/mixed.list"
  measure mixed_pugixml "$pugixml_parse" "$work/mixed.list"
  measure mixed_sax "$libxml2_parse" "$work/mixed.list"
  measure mixed_libxml2 env MORWICK_XML_PARSER=libxml2 "$MORWICK_CLI" scan --jobs 1 .
  measure mixed_xmllint xargs -0 -s 2000000 -a "$work/mixed.list" xmllint --stream --noout
  measure mixed_rg rg -j1 -a -o -c -uu --iglob '*.xml' "$pattern" .
  if [ -n "$big_file" ]; then
    measure big_morwick "$MORWICK_CLI" scan --jobs 1 "$big_dir"
    measure big_read "$plain_read" "$work/big.list"
    measure big_pugixml "$pugixml_parse" "$work/big.list"
    measure big_sax "$libxml2_parse" "$work/big.list"
    measure big_allcores "$MORWICK_CLI" scan --jobs "$cores" "$big_dir"
    measure big_libxml2 env MORWICK_XML_PARSER=libxml2 "$MORWICK_CLI" scan --jobs 1 "$big_dir"
    measure big_xmllint xmllint --stream --noout "$big_file"
    # rg maps a single file into memory, and here that swings from 0.06 to 0.21 s on the same
    # cached plan (page faults); its plain reads do not. The faster of the two is the yardstick.
    measure big_rg rg -j1 --mmap -a -o -c "$pattern" "$big_file"
    measure big_rg rg -j1 --no-mmap -a -o -c "$pattern" "$big_file"
  fi
done

# A document that is one run of text (a file embedded as base64, about 100 MB): memory must not
# grow with the run. Measured once on each path; the file is made here, not kept.
embedded_dir="$work/embedded"
mkdir -p "$embedded_dir"
{
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<r><cad_number>21:04:0501002:37</cad_number><file>'
  head -c 75000000 /dev/zero | tr '\0' 'Q' | fold -w 76
  printf '21:04:0501002:38</file></r>\n'
} >"$embedded_dir/embedded.xml"
measure embedded_morwick "$MORWICK_CLI" scan --jobs 1 "$embedded_dir"
measure embedded_libxml2 env MORWICK_XML_PARSER=libxml2 "$MORWICK_CLI" scan --jobs 1 "$embedded_dir"
embedded_mb=$(du -b --apparent-size "$embedded_dir/embedded.xml" | awk '{ printf "%.1f", $1 / 1e6 }')

# The same output on both reading paths: records, errors and statistics.
declare -A same
for input in mixed big embedded; do
  dir=.
  [ "$input" = big ] && { [ -n "$big_file" ] || continue; dir=$big_dir; }
  [ "$input" = embedded ] && dir=$embedded_dir
  "$MORWICK_CLI" scan --json "$dir" >"$work/$input.plain.json" 2>"$work/$input.plain.err" || true
  MORWICK_XML_PARSER=libxml2 "$MORWICK_CLI" scan --json "$dir" >"$work/$input.libxml2.json" 2>"$work/$input.libxml2.err" || true
  if cmp -s "$work/$input.plain.json" "$work/$input.libxml2.json" && cmp -s "$work/$input.plain.err" "$work/$input.libxml2.err"; then
    same[$input]=yes
  else
    same[$input]=NO
  fi
done
if [ -n "$big_file" ]; then
  "$MORWICK_CLI" scan --json --jobs "$cores" "$big_dir" >"$work/big.allcores.json" 2>"$work/big.allcores.err" || true
  "$MORWICK_CLI" scan --json --jobs 1 "$big_dir" >"$work/big.onethread.json" 2>"$work/big.onethread.err" || true
  if cmp -s "$work/big.allcores.json" "$work/big.onethread.json" && cmp -s "$work/big.allcores.err" "$work/big.onethread.err"; then
    same[allcores]=yes
  else
    same[allcores]=NO
  fi
fi

# The system calls of one scan of the mixed corpus on one thread: all of them per document (the
# walk's and the signatures' look-ups included), of each kind, and those of reading a document
# itself (its open, and every call on its descriptor until it is closed), from strace.
strace -f -c -o "$work/strace.txt" "$MORWICK_CLI" scan --jobs 1 . >/dev/null 2>&1 || true
syscalls_total=$(awk -v n="$mixed_files" '$NF == "total" { printf "%.2f", $4 / n }' "$work/strace.txt")
syscalls_by_kind=$(awk -v n="$mixed_files" '$1 ~ /^[0-9.]+$/ && $NF != "total" && $4 / n >= 0.01 {
  printf "%s %.2f, ", $NF, $4 / n }' "$work/strace.txt")
strace -f -s 0 -e trace=openat,read,close,newfstatat,fstat,lseek,pread64 -o "$work/trace.txt" \
  "$MORWICK_CLI" scan --jobs 1 . >/dev/null 2>&1 || true
# Prints the mean calls per document, then how many documents took at most 4 of them.
read -r syscalls_reading syscalls_four_or_fewer < <(awk '
  { line = $0; sub(/^[0-9]+ +/, "", line) }
  line ~ /^openat\(/ && tolower(line) ~ /\.xml", / {
    fd = line; sub(/.*= /, "", fd)
    if (fd ~ /^[0-9]+$/) { calls_of[fd] = 1; documents++ }
    next
  }
  {
    call = line; sub(/\(.*/, "", call)
    fd = line; sub(/^[a-z0-9_]+\(/, "", fd); sub(/[,)].*/, "", fd)
    if (call != "openat" && (fd in calls_of)) {
      calls_of[fd]++
      if (call == "close") { calls += calls_of[fd]; if (calls_of[fd] <= 4) few++; delete calls_of[fd] }
    }
  }
  END { if (documents > 0) printf "%.2f %d\n", calls / documents, few; else print "n/a 0" }' "$work/trace.txt")

# The output against an earlier build's, on both paths and both inputs.
declare -A baseline_same
if [ -n "${BASELINE_CLI:-}" ]; then
  for input in mixed big; do
    dir=.
    [ "$input" = big ] && { [ -n "$big_file" ] || continue; dir=$big_dir; }
    "$BASELINE_CLI" scan --json "$dir" >"$work/$input.baseline.plain.json" 2>"$work/$input.baseline.plain.err" || true
    MORWICK_XML_PARSER=libxml2 "$BASELINE_CLI" scan --json "$dir" >"$work/$input.baseline.libxml2.json" \
      2>"$work/$input.baseline.libxml2.err" || true
    baseline_same[$input]=yes
    for path in plain libxml2; do
      cmp -s "$work/$input.$path.json" "$work/$input.baseline.$path.json" &&
        cmp -s "$work/$input.$path.err" "$work/$input.baseline.$path.err" || baseline_same[$input]=NO
    done
  done
fi

# xmllint fails on the truncated files and rg exits 1 where nothing matches: only morwick's status counts.
for key in mixed_morwick big_morwick big_allcores mixed_libxml2 big_libxml2 embedded_morwick embedded_libxml2; do
  if [ -n "${status[$key]:-}" ] && [ "${status[$key]}" != 0 ]; then
    echo "warning: morwick-cli scan ($key) exited with status ${status[$key]}; its standard error ends with:" >&2
    tail -n 5 "$work/$key.err" >&2
  fi
done

declare -A label=([morwick]="morwick-cli scan --jobs 1" [read]="plain read (open, read, close)"
  [pugixml]="pugixml parse into a tree" [sax]="libxml2 SAX2 parse alone" [libxml2]="  the same, libxml2 only"
  [xmllint]="xmllint --stream --noout" [rg]="rg -j1 -a -o -c (number)" [allcores]="morwick-cli scan --jobs $cores")
row() { printf '%-8s %-28s %10s %10s %14s\n' "$@"; }
row "input" "program" "wall s" "cpu s" "peak RSS MB"
for input in mixed big embedded; do
  [ -n "${wall[${input}_morwick]:-}" ] || continue
  for tool in morwick read pugixml sax libxml2 xmllint rg allcores; do
    key=${input}_$tool
    [ -n "${wall[$key]:-}" ] || continue
    row "$input" "${label[$tool]}" "${wall[$key]}" "${cpu[$key]}" "${rss[$key]}"
  done
done
echo

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
# verdict MEASURED OP LIMIT: PASS or MISS.
verdict() {
  awk -v m="$1" -v op="$2" -v l="$3" 'BEGIN {
    if (m == "n/a") { print "n/a"; exit }
    ok = (op == "<=") ? (m <= l) : (m < l); print ok ? "PASS" : "MISS" }'
}
check() { printf '%-44s %10s %12s %6s\n' "$@"; }
# wall_ratio_row LABEL INPUT TOOL [LIMIT]: morwick's wall time on INPUT over TOOL's, against
# "<= LIMIT" when one is given.
wall_ratio_row() {
  local r
  r=$(ratio "${wall[${2}_morwick]}" "${wall[${2}_$3]}")
  if [ -n "${4:-}" ]; then check "$1" "$r" "<= $4" "$(verdict "$r" "<=" "$4")"; else check "$1" "$r" "-" ""; fi
}
check "measure" "measured" "target" ""
wall_ratio_row "mixed: morwick / plain read" mixed read 1.50
check "mixed: morwick / plain read, cpu time" "$(ratio "${cpu[mixed_morwick]}" "${cpu[mixed_read]}")" "-" ""
wall_ratio_row "mixed: morwick / pugixml parse" mixed pugixml 1.00
wall_ratio_row "mixed: morwick / libxml2 SAX2 parse alone" mixed sax
check "mixed: system calls reading a document" "$syscalls_reading" "<= 4.00" "$(verdict "$syscalls_reading" "<=" 4.00)"
echo "  documents read in 4 calls or fewer: $syscalls_four_or_fewer of $mixed_files (the others are read again:"
echo "  a windows-1251 one through its conversion, a malformed one by libxml2, a large one in more reads)"
check "mixed: system calls per document, in all" "$syscalls_total" "-" ""
echo "  of each kind per document: ${syscalls_by_kind%, }"
r=$(ratio "${wall[mixed_morwick]}" "${wall[mixed_rg]}")
check "mixed: morwick / rg -j1" "$r" "<= 1.50" "$(verdict "$r" "<=" 1.50)"
check "mixed: morwick / rg -j1, cpu time" "$(ratio "${cpu[mixed_morwick]}" "${cpu[mixed_rg]}")" "-" ""
check "mixed: morwick / libxml2 only" "$(ratio "${wall[mixed_morwick]}" "${wall[mixed_libxml2]}")" "-" ""
check "mixed: morwick / libxml2 only, cpu time" "$(ratio "${cpu[mixed_morwick]}" "${cpu[mixed_libxml2]}")" "-" ""
r=$(ratio "${wall[mixed_morwick]}" "${wall[mixed_xmllint]}")
check "mixed: morwick / xmllint" "$r" "<= 0.60" "$(verdict "$r" "<=" 0.60)"
check "mixed: morwick peak RSS MB" "${rss[mixed_morwick]}" "<= 40" "$(verdict "${rss[mixed_morwick]}" "<=" 40)"
check "mixed: scan --json same on both paths" "${same[mixed]}" "yes" "$([ "${same[mixed]}" = yes ] && echo PASS || echo MISS)"
if [ -n "$big_file" ]; then
  wall_ratio_row "large plan: morwick / plain read" big read 3.50
  wall_ratio_row "large plan: morwick / libxml2 SAX2 parse alone" big sax 0.50
  wall_ratio_row "large plan: morwick / pugixml parse" big pugixml
  r=$(ratio "${wall[big_morwick]}" "${wall[big_rg]}")
  check "large plan: morwick / rg -j1" "$r" "<= 1.50" "$(verdict "$r" "<=" 1.50)"
  check "large plan: morwick / rg -j1, cpu time" "$(ratio "${cpu[big_morwick]}" "${cpu[big_rg]}")" "-" ""
  check "large plan: morwick / libxml2 only" "$(ratio "${wall[big_morwick]}" "${wall[big_libxml2]}")" "-" ""
  check "large plan: morwick / libxml2 only, cpu time" "$(ratio "${cpu[big_morwick]}" "${cpu[big_libxml2]}")" "-" ""
  r=$(ratio "${wall[big_morwick]}" "${wall[big_xmllint]}")
  check "large plan: morwick / xmllint" "$r" "<= 1.00" "$(verdict "$r" "<=" 1.00)"
  mbps=$(awk -v mb="$(du -b --apparent-size "$big_file" | cut -f1)" -v s="${wall[big_morwick]}" 'BEGIN { printf "%.0f", mb / 1e6 / s }')
  check "large plan: morwick MB/s" "$mbps" ">= 1500" "$(verdict 1500 "<=" "$mbps")"
  check "large plan: morwick peak RSS MB" "${rss[big_morwick]}" "<= 32" "$(verdict "${rss[big_morwick]}" "<=" 32)"
  check "large plan: scan --json same on both paths" "${same[big]}" "yes" "$([ "${same[big]}" = yes ] && echo PASS || echo MISS)"
  check "large plan: $cores threads / one thread" "$(ratio "${wall[big_allcores]}" "${wall[big_morwick]}")" "-" ""
  check "large plan: $cores threads MB/s" \
    "$(awk -v mb="$(du -b --apparent-size "$big_file" | cut -f1)" -v s="${wall[big_allcores]}" 'BEGIN { printf "%.0f", mb / 1e6 / s }')" "-" ""
  check "large plan: scan --json same on $cores threads" "${same[allcores]}" "yes" \
    "$([ "${same[allcores]}" = yes ] && echo PASS || echo MISS)"
else
  echo "(no large plan in $big_dir: generate it with --big-mb)"
fi
check "embedded $embedded_mb MB text run: peak RSS MB" "${rss[embedded_morwick]}" "<= 32" \
  "$(verdict "${rss[embedded_morwick]}" "<=" 32)"
check "embedded text run: peak RSS / document" "$(ratio "${rss[embedded_morwick]}" "$embedded_mb")" "-" ""
check "embedded text run: same on both paths" "${same[embedded]}" "yes" \
  "$([ "${same[embedded]}" = yes ] && echo PASS || echo MISS)"
for input in mixed big; do
  [ -n "${baseline_same[$input]:-}" ] || continue
  check "$input: scan --json same as BASELINE_CLI's" "${baseline_same[$input]}" "yes" \
    "$([ "${baseline_same[$input]}" = yes ] && echo PASS || echo MISS)"
done
