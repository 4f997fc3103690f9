#!/usr/bin/env bash
# Runs `morwick-cli run` on examples/ with the Linux and the Windows (under Wine) program and
# checks that both give the same copies (names, bytes, modification times), the same cells of the
# workbook and of the register (its signatures' checks among them) and the same report, apart from
# line ends and path separators.
# Usage: scripts/compare-windows-run.sh LINUX_MORWICK_CLI WINDOWS_MORWICK_CLI_EXE
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
linux_cli=$1
windows_cli=$2
work=$root/build/windows-compare
rm -rf "$work"

for side in linux windows; do
  mkdir -p "$work/$side"
  cp -a "$root/examples" "$work/$side/examples"
done
(cd "$work/linux" && "$linux_cli" run examples examples/list.xlsx --results results >stdout.txt 2>/dev/null)
(cd "$work/windows" && wine "$windows_cli" run examples examples/list.xlsx --results results >stdout.txt 2>/dev/null)

status=0
fail() {
  echo "Windows run differs from the Linux run: $*" >&2
  status=1
}

# Copies: the same names with the same bytes, each with its source's modification time.
diff -r "$work/linux/results/all_xml_files" "$work/windows/results/all_xml_files" >&2 || fail "all_xml_files"
diff -r "$work/linux/results/matching_cadastral_files" "$work/windows/results/matching_cadastral_files" >&2 ||
  fail "matching_cadastral_files"
for copy in "$work"/windows/results/*/*.xml; do
  twin=$work/linux/results/${copy#"$work"/windows/results/}
  [ "$(stat -c %Y "$copy")" = "$(stat -c %Y "$twin")" ] || fail "modification time of $(basename "$copy")"
done

# The report is CRLF on Windows, byte for byte; with LF and / it is the Linux report.
report=results/processing_report.txt
if grep -q $'[^\r]$' "$work/windows/$report" || ! grep -q $'\r$' "$work/windows/$report"; then
  fail "report lines do not all end with CRLF"
fi
# Lines in walk order follow each system's own directory-listing order, so the lines are compared
# as sorted sets.
diff <(tr -d '\r' <"$work/windows/$report" | tr '\\' '/' | sort) <(sort "$work/linux/$report") >&2 || fail "report"
# The message's last line names the results folder, a path of each system's own.
diff <(tr -d '\r' <"$work/windows/stdout.txt" | grep -v '^📂 Папка результатов: ') \
  <(grep -v '^📂 Папка результатов: ' "$work/linux/stdout.txt") >&2 || fail "results message"
grep -q '^📂 Папка результатов: ' "$work/windows/stdout.txt" || fail "results message names no results folder"

# The workbook's cells, read by Debian's python3-openpyxl; file paths in them with / for the comparison.
cells() {
  /usr/bin/python3 - "$1" <<'PY'
import sys
import openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
for row in sheet.iter_rows():
    print("\t".join("" if c.value is None else str(c.value).replace("\\", "/") for c in row))
PY
}
diff <(cells "$work/windows/results/updated_cadastral_list.xlsx") \
  <(cells "$work/linux/results/updated_cadastral_list.xlsx") >&2 || fail "workbook cells"

# The register's cells (signatures checked on each system), as sorted sets like the report's lines.
diff <(cells "$work/windows/results/documents_register.xlsx" | sort) \
  <(cells "$work/linux/results/documents_register.xlsx" | sort) >&2 || fail "register cells"

[ $status -eq 0 ] && echo "-- Windows run on examples/ gives the Linux run's copies, workbook and register cells and report"
exit $status
