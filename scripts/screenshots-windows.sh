#!/usr/bin/env bash
# Takes the pictures of the Windows window beside the Linux ones: the window driver, cross-built
# for Windows with Qt for Windows (scripts/build-windows-qt.sh first), runs its screenshot tour
# under Wine on a virtual display, with a real run over examples/ into a temporary folder.
# Usage: scripts/screenshots-windows.sh        (pictures go to docs/screenshots/windows/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -f "$root/build/windows-qt/prefix/lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" ]; then
  echo "Qt for Windows is not built: run scripts/build-windows-qt.sh first" >&2
  exit 2
fi
"$root/scripts/build-windows.sh" --target morwick_window_driver
# shellcheck source=scripts/wine-environment.sh
. "$root/scripts/wine-environment.sh"

pictures=$root/docs/screenshots/windows
results=$(mktemp -d)
trap 'rm -rf "$results"; wineserver --kill >/dev/null 2>&1 || true' EXIT
mkdir -p "$pictures"
excel=$(find "$root/examples" -maxdepth 1 -type f -name '*.xlsx' | sort | head -n 1)

# Qt's GDI font engine crashes under Wine; DirectWrite draws the texts.
windows_path() { winepath -w "$1" 2>/dev/null; }
# Under Wine a session shows only its first message box: the help and the run go apart.
driver() {
  xvfb-run -a -s '-screen 0 1280x900x24' wine "$root/build/windows/tests/gui/driver/morwick-window-driver.exe" \
    -platform windows:fontengine=directwrite "$@"
}
tour() {
  driver --screenshot-help "$(windows_path "$pictures")" &&
    driver --screenshot-run "$(windows_path "$pictures")" "$(windows_path "$results")" \
      "$(windows_path "$root/examples")" ${excel:+"$(windows_path "$excel")"}
}
# The first window in a fresh Wine prefix may take longer than the tour waits (Wine sets up its
# fonts): then once more.
tour || { rm -rf "${results:?}"/* && tour; }
echo "-- pictures of the Windows window in $pictures"
