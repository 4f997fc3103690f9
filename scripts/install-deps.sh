#!/usr/bin/env bash
# Installs the Debian packages that Morwick builds, tests and benchmarks with, when missing.
# Usage: scripts/install-deps.sh
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev git
  libxml2-dev libxml2-utils libpcre2-dev libutf8proc-dev
  libzip-dev zlib1g-dev libisal-dev zip libfreexl-dev libxlsxwriter-dev nlohmann-json3-dev
  libssl-dev openssl libengine-gost-openssl
  googletest libgtest-dev
  qt6-base-dev qt6-translations-l10n xvfb xauth
  python3 python3-openpyxl python3-xlwt ripgrep time strace libpugixml-dev
  dosfstools exfatprogs exfat-fuse
  fonts-dejavu-core fonts-noto-color-emoji fonts-liberation openbox
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}" >&2
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
