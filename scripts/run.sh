#!/usr/bin/env bash
# Builds Morwick and starts it: the desktop window when a display is present, otherwise
# a command-line run over the bundled examples/ folder.
# Usage: scripts/run.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORWICK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$build/src/gui/morwick" ]; then
  exec "$build/src/gui/morwick"
fi
echo "Нет дисплея: обработка примеров из examples/ в командной строке." >&2
echo "Результаты: $build/src/cli/results" >&2
exec "$build/src/cli/morwick-cli" run "$root/examples" "$root/examples/list.xlsx"
