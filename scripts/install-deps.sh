#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the fuzzers need.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config ccache clang-16 libclang-rt-16-dev libc++-16-dev libc++abi-16-dev clang-format
  libgtest-dev libgmock-dev googletest libbenchmark-dev nlohmann-json3-dev libre2-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  # the web process's sandbox: the engine runs both from /usr/bin, and the program refuses to
  # show pages without them
  bubblewrap xdg-dbus-proxy
  xvfb xauth openbox trayer xdotool x11-utils xclip imagemagick python3 procps tesseract-ocr nodejs
  # a certificate no system trusts, for the end-to-end tests
  openssl
  # the Debian package (dpkg-shlibdeps is in dpkg-dev, below) and the checks of what it installs
  desktop-file-utils appstream lintian
  # the Windows cross build and its tests under Wine
  g++-mingw-w64-x86-64-posix wine wine64 fonts-wine icoutils python3-pefile
  dpkg-dev unicode-data python3-six perl
  # the Windows installer package: wixl builds it, msitools reads it back in the tests
  wixl msitools
)
export DEBIAN_FRONTEND=noninteractive
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# The Windows build cross-compiles RE2 and GoogleTest from Debian's source packages, so apt
# needs a source entry for the system's own suite.
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
if ! grep -rqsE "^(deb-src .*debian.* $suite |Types:.*deb-src)" /etc/apt/sources.list /etc/apt/sources.list.d/; then
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' "$suite" |
    "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/keymoor-src.sources >/dev/null
  "${sudo_cmd[@]}" apt-get update -qq
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
