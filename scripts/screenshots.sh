#!/usr/bin/env bash
# Builds the window driver (the desktop program's window, driven by itself) and takes the
# README's pictures of it on a virtual display:
# the main window, the help message, the progress window and the results message, from a
# real run over examples/ into a temporary results folder.
# Usage: scripts/screenshots.sh        (pictures go to docs/screenshots/)
#        MORWICK_SCREEN=1366x768 scripts/screenshots.sh   (another screen: a laptop's, to see
#        that every window and message fits it)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

build="$root/build/screenshots"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target morwick_window_driver

pictures="$root/docs/screenshots"
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
mkdir -p "$pictures"

# The first workbook of examples/, if there is one, goes into the spreadsheet field.
excel=$(find "$root/examples" -maxdepth 1 -type f \( -name '*.xlsx' -o -name '*.xls' \) | sort | head -n 1)

# A window manager draws the title bars; the program grabs each picture from the display.
xvfb-run -a -s "-screen 0 ${MORWICK_SCREEN:-1280x900}x24" bash -c '
  openbox >/dev/null 2>&1 & wm=$!
  sleep 1
  "$@"; code=$?
  kill "$wm" 2>/dev/null || true
  exit "$code"
' screenshots "$build/tests/gui/driver/morwick-window-driver" --screenshot-tour "$pictures" "$results" "$root/examples" ${excel:+"$excel"}
