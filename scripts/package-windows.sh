#!/usr/bin/env bash
# Makes the portable Windows folder and its zip, build/windows-package/Morwick-<version>-win64.zip:
# morwick.exe, morwick-cli.exe, the .xls helper morwick-xls-reader.exe, a Russian README.txt and the licences of every library linked in.
# Builds the programs first (scripts/build-windows.sh); morwick.exe needs Qt for Windows
# (scripts/build-windows-qt.sh), and the zip is made without it, with a warning, when it is missing.
# Usage: scripts/package-windows.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build-windows.sh"

version=$(sed -n 's/^project(Morwick VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name=Morwick-$version-win64
out=$root/build/windows-package
folder=$out/$name
programs=$root/build/windows/src
rm -rf "$folder" "$out/$name.zip"
mkdir -p "$folder/licenses"

cp "$programs/cli/morwick-cli.exe" "$folder/"
# Both programs read .xls lists through the helper beside them.
cp "$programs/xls_reader/morwick-xls-reader.exe" "$folder/"
if [ -f "$programs/gui/morwick.exe" ]; then
  cp "$programs/gui/morwick.exe" "$folder/"
  cp "$root/build/windows-qt/prefix/licenses/qt6-base.txt" "$folder/licenses/"
else
  echo "warning: no morwick.exe (build Qt for Windows with scripts/build-windows-qt.sh); packaging morwick-cli.exe only" >&2
fi
x86_64-w64-mingw32-strip "$folder"/*.exe

# Windows text: CRLF line ends and a byte-order mark, so that every Notepad shows it right.
printf '\xEF\xBB\xBF' >"$folder/README.txt"
sed 's/$/\r/' "$root/packaging/windows/README.txt" >>"$folder/README.txt"

# Licences: the source packages' copyright files, and the runtime of the compiler (libstdc++,
# libgcc, winpthreads, mingw-w64 CRT) that is linked into each program.
# GoogleTest is built for the tests only.
find "$root/build/windows-deps/prefix/licenses" -name '*.txt' ! -name googletest.txt -exec cp {} "$folder/licenses/" \;
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$folder/licenses/gcc-runtime.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$folder/licenses/mingw-w64.txt"
for text in "$folder"/licenses/*.txt; do sed -i 's/\r\{0,1\}$/\r/' "$text"; done

(cd "$out" && zip -qr -9 "$name.zip" "$name")
echo "-- $out/$name.zip: $(du -h "$out/$name.zip" | cut -f1) ($(du -sh "$folder" | cut -f1) unpacked)"
