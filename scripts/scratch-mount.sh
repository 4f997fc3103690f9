#!/usr/bin/env bash
# Mounts a small scratch file system on an empty folder, for checks that need one:
#   tmpfs  a RAM disk of SIZE_KIB, to fill up ("No space left on device")
#   fat    an image of SIZE_KIB where names are compared without letter case and hard links
#          are refused: FAT through the kernel when it has vfat, else exFAT through FUSE
# Usage: scripts/scratch-mount.sh tmpfs|fat SIZE_KIB DIR
#        scripts/scratch-mount.sh umount DIR     (unmounts, frees the loop device, removes the image)
# Needs root (and dosfstools, or exfatprogs and exfat-fuse); exits 2 with the reason on
# standard error otherwise.
set -euo pipefail

kind=${1:?kind}
if [ "$kind" = umount ]; then
  dir=${2:?dir}
  umount "$dir"
  if [ -f "$dir.loop" ]; then losetup -d "$(cat "$dir.loop")" || true; fi
  rm -f "$dir.img" "$dir.loop"
  exit 0
fi
size_kib=${2:?size}
dir=${3:?dir}

fail() { echo "$*" >&2; rm -f "$dir.img" "$dir.loop"; exit 2; }

if [ "$(id -u)" -ne 0 ]; then fail "needs root to mount a file system"; fi
mkdir -p "$dir"
case "$kind" in
  tmpfs)
    mount -t tmpfs -o "size=${size_kib}k" tmpfs "$dir" 2>/dev/null || fail "cannot mount a tmpfs"
    ;;
  fat)
    if grep -qw vfat /proc/filesystems && command -v mkfs.vfat >/dev/null; then
      mkfs.vfat -C "$dir.img" "$size_kib" >/dev/null
      # utf8: names are UTF-8 as everywhere else on Linux.
      mount -o loop,utf8 "$dir.img" "$dir" 2>/dev/null || fail "cannot mount a FAT image"
    elif command -v mkfs.exfat >/dev/null && command -v mount.exfat-fuse >/dev/null && [ -e /dev/fuse ]; then
      truncate -s "${size_kib}K" "$dir.img"
      mkfs.exfat "$dir.img" >/dev/null
      # exfat-fuse run by root wants a block device.
      losetup -f --show "$dir.img" >"$dir.loop" 2>/dev/null || fail "no free loop device"
      mount.exfat-fuse "$(cat "$dir.loop")" "$dir" >/dev/null 2>&1 || {
        losetup -d "$(cat "$dir.loop")"
        fail "cannot mount an exFAT image"
      }
    else
      fail "neither vfat in the kernel (dosfstools) nor exFAT through FUSE (exfatprogs, exfat-fuse)"
    fi
    ;;
  *)
    fail "unknown kind: $kind"
    ;;
esac
