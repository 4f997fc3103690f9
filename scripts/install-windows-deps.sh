#!/usr/bin/env bash
# Installs the Debian packages that the Windows cross-build, its Wine test run and its
# package need, when missing, and adds a deb-src entry for the archive the machine already
# uses so that `apt-get source` can fetch the C libraries the Windows build compiles.
# Usage: scripts/install-windows-deps.sh
set -euo pipefail

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-x86-64-dev mingw-w64-tools libz-mingw-w64-dev
  wine wine64 xvfb xauth
  dpkg-dev cmake ninja-build pkg-config autoconf automake libtool make yasm
  nlohmann-json3-dev zip unzip
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# Source packages come from the same Debian 12 archive as the binary ones (main suite only:
# the security suite's sources are not always served).
src_list=/etc/apt/sources.list.d/morwick-deb-src.sources
need_update=0
if [ ! -f "$src_list" ]; then
  "${sudo_cmd[@]}" tee "$src_list" >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  need_update=1
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ] || [ "$need_update" = 1 ]; then
  "${sudo_cmd[@]}" apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}" >&2
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
