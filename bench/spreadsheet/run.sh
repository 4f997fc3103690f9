#!/usr/bin/env bash
# Times the spreadsheet list (load, detect, extract, update, write) against openpyxl
# reading and writing the same 200,000-row workbook, in one run, and prints the ratios.
# Then the same list with every number found in one single file (each row's other numbers
# are then the whole file's) against the numbers spread 4 to a file: the ratio must stay
# within 2. Last, 16,384 equal header labels against as many different ones.
# Usage: bench/spreadsheet/run.sh [ROWS]        (Debian's python3-openpyxl is needed)
# The ratio is of processor time (user + system) of each whole process; wall times are
# printed too, but they follow whatever else the machine runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
rows=${1:-200000}
per_file=4
build="$root/build/bench-spreadsheet"
out="$root/bench/out/spreadsheet"
mkdir -p "$out"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORWICK_BUILD_BENCH=ON \
  -DMORWICK_BUILD_TESTS=OFF -DMORWICK_BUILD_GUI=OFF >/dev/null
cmake --build "$build" --target spreadsheet_bench >/dev/null

list="$out/list_$rows.xlsx"
if [ ! -f "$list.numbers.txt" ]; then
  echo "-- writing a list of $rows rows (once)"
  /usr/bin/python3 "$root/bench/spreadsheet/make_list.py" "$list" "$rows"
fi

value() { sed -n "s/^$1=//p" "$2"; }

"$build/bench/spreadsheet_bench" "$list" "$list.numbers.txt" "$out/morwick.xlsx" "$per_file" >"$out/morwick.txt" 2>/dev/null
for mode in stream plain; do
  /usr/bin/python3 -W ignore "$root/bench/spreadsheet/reference.py" "$mode" "$list" "$out/openpyxl-$mode.xlsx" "$per_file" \
    >"$out/openpyxl-$mode.txt"
done

ours=$(value cpu_seconds "$out/morwick.txt")
ours_wall=$(value wall_seconds "$out/morwick.txt")
rss=$(value peak_rss_kib "$out/morwick.txt")
map_rss=$(value map_peak_rss_kib "$out/morwick.txt")
text=$(value table_text_bytes "$out/morwick.txt")
updated_text=$(value updated_table_text_bytes "$out/morwick.txt")

echo "rows: $rows ($(du -k "$list" | cut -f1) KiB workbook)"
sed 's/^/  morwick: /' "$out/morwick.txt"
echo "morwick:         ${ours} s processor time (${ours_wall} s wall), peak RSS $((rss / 1024)) MiB"
for mode in stream plain; do
  theirs=$(value cpu_seconds "$out/openpyxl-$mode.txt")
  theirs_wall=$(value wall_seconds "$out/openpyxl-$mode.txt")
  their_rss=$(value peak_rss_kib "$out/openpyxl-$mode.txt")
  echo "openpyxl $mode: ${theirs} s processor time (${theirs_wall} s wall), peak RSS $((their_rss / 1024)) MiB"
  awk -v a="$theirs" -v b="$ours" -v aw="$theirs_wall" -v bw="$ours_wall" -v m="$mode" 'BEGIN {
    printf "  speed ratio vs openpyxl %s: %.1fx processor time, %.1fx wall (target >= 10x)\n", m, a / b, aw / bw }'
done
awk -v r="$rss" -v m="$map_rss" -v t="$text" -v u="$updated_text" 'BEGIN {
  printf "table text: %.1f MiB loaded, %.1f MiB updated\n", t / 1048576, u / 1048576
  printf "peak RSS / loaded table text: %.2f (whole process, the map included)\n", r * 1024 / t
  printf "peak RSS added by the spreadsheet work / loaded table text: %.2f (target < 4)\n", (r - m) * 1024 / t }'

# Every listed number in one file: the other numbers of a row are cut at the cell limit.
"$build/bench/spreadsheet_bench" "$list" "$list.numbers.txt" "$out/morwick-one-file.xlsx" "$rows" \
  >"$out/morwick-one-file.txt" 2>/dev/null
one=$(value cpu_seconds "$out/morwick-one-file.txt")
one_wall=$(value wall_seconds "$out/morwick-one-file.txt")
one_rss=$(value peak_rss_kib "$out/morwick-one-file.txt")
echo "all numbers in one file: ${one} s processor time (${one_wall} s wall), peak RSS $((one_rss / 1024)) MiB," \
  "workbook $(du -k "$out/morwick-one-file.xlsx" | cut -f1) KiB"
echo "numbers spread $per_file to a file: ${ours} s processor time (${ours_wall} s wall), workbook" \
  "$(du -k "$out/morwick.xlsx" | cut -f1) KiB"
awk -v a="$one" -v b="$ours" -v aw="$one_wall" -v bw="$ours_wall" 'BEGIN {
  printf "  one file / spread: %.2fx processor time, %.2fx wall (target <= 2)\n", a / b, aw / bw }'

"$build/bench/spreadsheet_bench" --labels 16384 >"$out/labels.txt"
repeated=$(value labels_repeated_seconds "$out/labels.txt")
distinct=$(value labels_distinct_seconds "$out/labels.txt")
awk -v r="$repeated" -v d="$distinct" 'BEGIN {
  printf "16,384 header labels: %.1f ms all equal, %.1f ms all different: %.2fx\n", r * 1000, d * 1000, r / d }'
