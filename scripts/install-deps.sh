#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the fuzzers need.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang-16 libclang-rt-16-dev libc++-16-dev libc++abi-16-dev clang-format
  libgtest-dev libgmock-dev googletest libbenchmark-dev nlohmann-json3-dev libre2-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  xvfb xauth openbox trayer xdotool x11-utils imagemagick python3 procps tesseract-ocr nodejs
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
