#!/usr/bin/env bash
# The one list of Debian packages Velistra needs to build, test and run.
# Installs only what is missing; asks no questions (CI has no standard input).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev lld ccache
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  libpugixml-dev libplist-dev libzip-dev nettle-dev zlib1g-dev
  libimobiledevice-dev libusbmuxd-dev
  # The device peer is checked against libimobiledevice's own clients and ifuse.
  libimobiledevice-utils ifuse
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev libfftw3-dev ffmpeg
  libgtest-dev libgmock-dev libbenchmark-dev
  libgpod-dev
  python3 unzip openssl
  # Real removable volumes in the tests: exFAT on a loop device, FAT32 in user space.
  mount fuse3 exfatprogs exfat-fuse dosfstools fusefat
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "velistra: installing ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo -n)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
