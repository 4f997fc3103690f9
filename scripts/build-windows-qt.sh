#!/usr/bin/env bash
# Builds static Qt 6 (Core, Gui, Widgets, Test and the Windows platform plugin) for 64-bit
# Windows from Debian's qt6-base source package, with mingw-w64 and Debian's own Qt 6 host
# tools (moc, rcc, uic), into build/windows-qt/prefix. Only what the window needs: no SQL,
# network, D-Bus, OpenGL or tablet support. It takes about half an hour on 2 cores, so it is
# a separate step, built once and reused while Debian's version and these options are unchanged;
# CI does not run it. scripts/build-windows.sh builds morwick.exe when the prefix exists.
# Usage: scripts/build-windows-qt.sh     (run it under nohup; it logs to build/windows-qt/build.log)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-windows-deps.sh"

qt=$root/build/windows-qt
prefix=$qt/prefix
version=$(apt-cache showsrc qt6-base | sed -n 's/^Version: //p' | head -n 1)

# OpenGL goes off through INPUT_opengl: FEATURE_opengl=OFF alone leaves dynamic GL on, and the
# Windows plugin then fails to build. Debian's tarball drops 3rdparty/wintab, so no tablets.
options=(
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_SHARED_LIBS=OFF
  -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_tabletevent=OFF
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF -DFEATURE_jpeg=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_doubleconversion=OFF
)
stamp=$qt/stamp-$version-$(echo "${options[*]}" | sha256sum | cut -c1-12)
if [ -f "$stamp" ]; then
  echo "-- Qt $version for Windows: built before ($prefix)"
  exit 0
fi

start=$SECONDS
mkdir -p "$qt/src"
source_folder=$qt/src/qt6-base-$version
if [ ! -d "$source_folder" ]; then
  work=$qt/src/.fetch
  rm -rf "$work" && mkdir -p "$work"
  (cd "$work" && apt-get source -qq -o APT::Sandbox::User=root "qt6-base=$version" >/dev/null)
  mv "$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)" "$source_folder"
  rm -rf "$work"
fi

# An interrupted build goes on where it stopped (ninja keeps what it compiled).
build=$qt/build
rm -rf "$prefix"
cmake -S "$source_folder" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake "${options[@]}"
cmake --build "$build" -j "$(nproc)"
cmake --install "$build"
mkdir -p "$prefix/licenses"
cp "$source_folder/debian/copyright" "$prefix/licenses/qt6-base.txt"
rm -f "$qt"/stamp-*
touch "$stamp"
echo "-- Qt $version for Windows built in $((SECONDS - start)) s: $(du -sh "$prefix" | cut -f1) in $prefix"
