#!/usr/bin/env bash
# Windows' own path and name rules, tried under Wine on a scratch drive letter (S:) and compared
# with the Linux program on the same folders: a folder chain deeper than MAX_PATH, a drive given
# alone, a --results path longer than MAX_PATH, folders whose names end in a space, archive
# members named with characters Windows cannot hold, and a report left read-only by an earlier
# run. The Linux program works on a copy of the drive's folder; paths in the outputs are
# compared with S:\ and that copy both written @/.
# Usage: scripts/windows-path-cases.sh LINUX_MORWICK_CLI WINDOWS_MORWICK_CLI_EXE
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
linux_cli=$(realpath "$1")
windows_cli=$(realpath "$2")
work=$root/build/windows-cases
drive=$work/drive
linux_drive=$work/linux-drive
rm -rf "$work"
mkdir -p "$drive"

# shellcheck source=scripts/wine-environment.sh
. "$root/scripts/wine-environment.sh"
ln -sfn "$drive" "$WINEPREFIX/dosdevices/s:"
trap 'rm -f "$WINEPREFIX/dosdevices/s:"' EXIT

status=0
fail() {
  echo "Windows path case failed: $*" >&2
  status=1
}
# Each program's exit code and its standard output, with paths written alike and without the
# line naming the results folder (the comparison of that line is the path itself).
run_linux() {
  linux_code=0
  (cd "$linux_drive" && "$linux_cli" "$@") >"$work/linux.out" 2>/dev/null || linux_code=$?
  sed "s#$linux_drive/#@/#g" "$work/linux.out" | grep -v '^📂 Папка результатов: ' >"$work/linux.txt" || true
}
run_windows() {
  windows_code=0
  (cd "$drive" && wine "$windows_cli" "$@") >"$work/windows.out" 2>/dev/null || windows_code=$?
  tr -d '\r' <"$work/windows.out" | sed -e 's#S:\\#@/#g' -e 's#\\#/#g' | grep -v '^📂 Папка результатов: ' \
    >"$work/windows.txt" || true
}
same_outcome() {
  [ "$windows_code" = "$linux_code" ] || fail "$1: exit code $windows_code on Windows, $linux_code on Linux"
  diff "$work/windows.txt" "$work/linux.txt" >&2 || fail "$1: the outputs differ"
}
# A results folder's copies and report, alike on both sides (report lines as sorted sets: each
# system lists folders in its own order).
same_results() {
  local name=$1 folder=$2
  local windows_folder=$drive/$folder linux_folder=$linux_drive/$folder
  diff <(cd "$windows_folder" && find . -type f | sort) <(cd "$linux_folder" && find . -type f | sort) >&2 ||
    fail "$name: the results folders hold different files"
  diff <(tr -d '\r' <"$windows_folder/processing_report.txt" | sed -e 's#S:\\#@/#g' -e 's#\\#/#g' | sort) \
    <(sed "s#$linux_drive/#@/#g" "$linux_folder/processing_report.txt" | sort) >&2 || fail "$name: the reports differ"
}

# The fixtures: five levels of 55 Cyrillic letters (the fifth past MAX_PATH), a document in each,
# and a folder ending in a space.
level=$(printf 'п%.0s' $(seq 55))
folder=$drive/deep
windows_folder='S:\deep'
for depth in 1 2 3 4 5; do
  folder=$folder/$level
  mkdir -p "$folder"
  echo "<r><a>21:04:0501002:$depth</a></r>" >"$folder/d$depth.xml"
done
mkdir -p "$drive/in "
echo '<r><a>21:04:0501002:7</a></r>' >"$drive/in /a.xml"
cp -a "$drive" "$linux_drive"

# The deep folder, given as a folder and as the drive alone.
run_windows scan "$windows_folder"
run_linux scan "$linux_drive/deep"
same_outcome "scan of the deep folder"
[ "$(grep -c 'd[1-5].xml' "$work/windows.txt")" = 5 ] || fail "scan of the deep folder: not all five documents found"
run_windows scan S:
run_linux scan "$linux_drive"
same_outcome "scan of the drive alone"

# A --results path past MAX_PATH, absolute on the drive.
long=long
while [ ${#long} -lt 263 ]; do long=$long/папка_результатов; done
mkdir -p "$drive/${long%/*}" "$linux_drive/${long%/*}"
run_windows run "$windows_folder" --results "S:\\${long//\//\\}"
run_linux run "$linux_drive/deep" --results "$linux_drive/$long"
same_outcome "a long --results path"
[ "$windows_code" = 0 ] || fail "a long --results path: exit code $windows_code"
same_results "a long --results path" "$long"

# Members named with \ / : * ? " < > | and control characters: copies with safe names, alike.
# (Made after the scans: scan escapes such names, and the comparison writes \ as /.)
for side in "$drive" "$linux_drive"; do
  mkdir -p "$side/odd"
  /usr/bin/python3 - "$side/odd/odd_names.zip" <<'PY'
import sys
import zipfile
names = ['q?.xml', 'st*r.xml', 'lt<.xml', 'gt>.xml', 'pi|pe.xml', 'qu"ote.xml', 'tab\t.xml', 'ctl\x01.xml', 'CON.xml']
with zipfile.ZipFile(sys.argv[1], 'w') as archive:
    for i, name in enumerate(names):
        archive.writestr(name, '<r><a>21:04:0501002:%d</a></r>' % (100 + i))
PY
done
run_windows run 'S:\odd' --results 'S:\odd-results'
run_linux run "$linux_drive/odd" --results "$linux_drive/odd-results"
same_outcome "archive members Windows cannot name"
same_results "archive members Windows cannot name" odd-results

# Names ending in a space: the input folder and the results folder are the ones given.
run_windows run 'S:\in ' --results 'S:\trailsp '
run_linux run "$linux_drive/in " --results "$linux_drive/trailsp "
same_outcome "folders ending in a space"
[ -f "$drive/trailsp /all_xml_files/21_04_0501002_7_a.xml" ] && [ ! -e "$drive/trailsp" ] ||
  fail "folders ending in a space: the copy is not in 'trailsp '"

# A report edited since the earlier run and left read-only: it is to be written again and cannot
# be: exit 3, the message names it, the copies are made. (An unchanged report is left as it is.)
run_windows run "$windows_folder" --results 'S:\ro'
run_linux run "$linux_drive/deep" --results "$linux_drive/ro"
for report in "$drive/ro/processing_report.txt" "$linux_drive/ro/processing_report.txt"; do
  echo "edited" >"$report"
  chmod a-w "$report"
done
run_windows run "$windows_folder" --results 'S:\ro'
run_linux run "$linux_drive/deep" --results "$linux_drive/ro"
same_outcome "a read-only report"
[ "$windows_code" = 3 ] || fail "a read-only report: exit code $windows_code, not 3"
grep -q 'Отчет processing_report.txt не записан' "$work/windows.txt" || fail "a read-only report: not named"

[ $status -eq 0 ] && echo "-- Windows path and name cases under Wine give the Linux results"
exit $status
