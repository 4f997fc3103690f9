#!/usr/bin/env bash
# Cross-builds Morwick for 64-bit Windows: morwick-cli.exe and the unit tests, and morwick.exe
# when Qt for Windows has been built (scripts/build-windows-qt.sh), with warnings as errors,
# into build/windows. Checks that morwick-cli.exe and its .xls helper morwick-xls-reader.exe
# import only Windows' own DLLs.
# Usage: scripts/build-windows.sh [cmake --build arguments, e.g. --target morwick-cli]
#        (MORWICK_WINDOWS_GUI=OFF leaves morwick.exe out even when Qt for Windows is there)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build-windows-deps.sh"

build=$root/build/windows
deps=$root/build/windows-deps/prefix
qt=$root/build/windows-qt/prefix
gui=${MORWICK_WINDOWS_GUI:-ON}
if [ ! -f "$qt/lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" ]; then gui=OFF; fi

start=$SECONDS
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" -DMORWICK_WINDOWS_DEPS_PREFIX="$deps" \
  -DMORWICK_WINDOWS_QT_PREFIX="$([ "$gui" = ON ] && echo "$qt")" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DMORWICK_BUILD_GUI=$gui -DMORWICK_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" "$@"

# Everything but Windows' own DLLs is linked in, so the program runs from a bare folder.
"$root/scripts/check-windows-imports.sh" "$build/src/cli/morwick-cli.exe"
"$root/scripts/check-windows-imports.sh" "$build/src/xls_reader/morwick-xls-reader.exe"
if [ "$gui" = ON ] && [ -f "$build/src/gui/morwick.exe" ]; then
  "$root/scripts/check-windows-imports.sh" "$build/src/gui/morwick.exe"
fi
echo "-- Windows programs built in $((SECONDS - start)) s (Qt window: $gui)"
