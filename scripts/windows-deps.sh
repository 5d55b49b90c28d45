#!/usr/bin/env bash
# Cross-builds, from Debian's own source packages, the libraries that Debian does not ship for
# MinGW-w64: RE2 (the same linear-time engine the Linux build links) and GoogleTest (for the
# unit tests that run under Wine). Installs them into build/windows-deps/prefix, which the
# windows-* presets search. Done once; later runs find the stamp and return at once.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
deps=$root/build/windows-deps
prefix=$deps/prefix
toolchain=$root/cmake/toolchains/mingw-w64-x86_64.cmake
packages=(re2 googletest)

# The stamp names the exact source versions, so a Debian update rebuilds.
versions=$(apt-cache showsrc "${packages[@]}" 2>/dev/null | awk '/^Package:/{p=$2} /^Version:/{print p"="$2}' | sort -u | tr '\n' ' ')
if [ -z "$versions" ]; then
  echo "windows-deps: no source packages known to apt (is the deb-src entry installed?)" >&2
  exit 1
fi
if [ -f "$prefix/.stamp" ] && [ "$(cat "$prefix/.stamp")" = "$versions" ]; then exit 0; fi

rm -rf "$deps"
mkdir -p "$deps/src"
(cd "$deps/src" && apt-get source -qq "${packages[@]}" >/dev/null 2>&1) || {
  echo "windows-deps: apt-get source ${packages[*]} failed" >&2
  exit 1
}

# Through ccache when it is installed, as the project's own builds are.
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi

build() {  # <source dir> <cmake options...>
  local source=$1
  shift
  local out=$deps/build/$(basename "$source")
  cmake -S "$source" -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" "${launcher[@]}" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$out" -j2 >/dev/null
  cmake --install "$out" >/dev/null
}

# Debian's RE2 source leaves out the generated Unicode and Perl tables and makes them again
# from the system's Unicode data at build time, as its own package build does.
re2=$(echo "$deps"/src/re2-*)
perl "$re2/re2/make_perl_groups.pl" >"$re2/re2/perl_groups.cc"
for table in casefold groups; do
  (cd "$re2/re2" && /usr/bin/python3 "make_unicode_$table.py" >"unicode_$table.cc")
done
build "$re2" -DRE2_BUILD_TESTING=OFF
build "$(echo "$deps"/src/googletest-*/)" -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF

# Header-only and the same for both builds: Debian's copy, seen through the prefix.
ln -sfn /usr/include/nlohmann "$prefix/include/nlohmann"

echo "$versions" >"$prefix/.stamp"
