#!/usr/bin/env bash
# Builds the Windows installer package of Keymoor from a built program.
#
#   build_msi.sh <keymoor.exe> <keymoor.ico> <version a.b.c> <output.msi>
#
# The program is copied, never changed in place: the copy is marked as installed by an MSI
# package (tools/set_bundle_kind.py), and wixl packs it with packaging/windows/keymoor.wxs.
# The output appears only when the whole package is written. WIXL and PYTHON name the tools
# when they are not wixl and python3 on the PATH.
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: build_msi.sh <keymoor.exe> <keymoor.ico> <version a.b.c> <output.msi>" >&2
  exit 2
fi
program=$1 icon=$2 version=$3 output=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)

# Windows Installer compares versions as major.minor.build, at most 255.255.65535.
if ! [[ $version =~ ^([0-9]+)\.([0-9]+)\.([0-9]+)$ ]] || ((BASH_REMATCH[1] > 255)) ||
  ((BASH_REMATCH[2] > 255)) || ((BASH_REMATCH[3] > 65535)); then
  echo "build_msi.sh: '$version' is not a Windows Installer version a.b.c" >&2
  exit 2
fi
for f in "$program" "$icon"; do
  [ -f "$f" ] || { echo "build_msi.sh: no such file: $f" >&2; exit 2; }
done

output_dir=$(mkdir -p "$(dirname "$output")" && cd "$(dirname "$output")" && pwd)
output=$output_dir/$(basename "$output")
staging=$(mktemp -d "$output_dir/.msi-staging.XXXXXX")
trap 'rm -rf "$staging"' EXIT

cp "$program" "$staging/keymoor.exe"
cp "$icon" "$staging/keymoor.ico"
cp "$here/install-webview2.ps1" "$staging/install-webview2.ps1"
"${PYTHON:-python3}" "$root/tools/set_bundle_kind.py" "$staging/keymoor.exe" msi
# wixl takes source files only by names relative to its working folder.
(cd "$staging" && "${WIXL:-wixl}" --arch x64 -D "Version=$version" -D ProgramFile=keymoor.exe \
  -D IconFile=keymoor.ico -D RuntimeSetupFile=install-webview2.ps1 -o package.msi "$here/keymoor.wxs")
mv "$staging/package.msi" "$output"
