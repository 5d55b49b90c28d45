#!/usr/bin/env bash
# The Windows installer package as Windows Installer reads it: its tables, read back with
# msitools, and the program inside it.
#
#   msi_package_test.sh <keymoor-a.b.c-x64.msi> <keymoor.exe> <keymoor.ico> <version a.b.c>
#
# Prints each failed check; exits 1 when any fails.
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: msi_package_test.sh <package.msi> <keymoor.exe> <keymoor.ico> <version>" >&2
  exit 2
fi
absolute() { (cd "$(dirname "$1")" && echo "$PWD/$(basename "$1")"); }
msi=$(absolute "$1") program=$(absolute "$2") icon=$(absolute "$3") version=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
for f in "$msi" "$program" "$icon"; do
  [ -f "$f" ] || { echo "missing $f" >&2; exit 2; }
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/keymoor-msi-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

readonly kUpgradeCode='{65F09239-C0A2-40ED-B2CE-819D2695BBF1}'
readonly kWebView2Key='SOFTWARE\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
kWebView2Command='-NoProfile -NonInteractive -ExecutionPolicy Bypass -File "[#install_webview2.ps1]"'
readonly kWebView2Command
readonly kWebView2Condition='NOT REMOVE AND (NOT WEBVIEW2_VERSION OR WEBVIEW2_VERSION = "0.0.0.0")'

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
T=$'\t'

# The rows of a table, one per line, columns separated by tabs; msiinfo's three header lines
# (column names, types, table name) are dropped; a missing table has none. Each table is read
# once. msiinfo writes the binary streams of a table into the working folder, hence the scratch
# folder.
mkdir "$scratch/tables"
rows() {
  local file=$scratch/tables/$1
  if [ ! -f "$file" ]; then
    { (cd "$scratch" && msiinfo export "$msi" "$1") 2>/dev/null || true; } |
      tr -d '\r' | tail -n +4 >"$file"
  fi
  cat "$file"
}
row() { local IFS=$T; echo "$*"; }  # row <columns...>: one row as msiinfo writes it

expect_row() {  # expect_row <table> <columns...>: that exact row is in the table
  local table=$1 line
  shift
  line=$(row "$@")
  grep -qxF -- "$line" <<<"$(rows "$table")" || fail "$table has no row '${line//$T/ | }'"
}

expect_table() {  # expect_table <table> <row>...: the table holds exactly these rows
  local table=$1 want got
  shift
  want=$(printf '%s\n' "$@" | sort)
  got=$(rows "$table" | sort)
  [ "$got" = "$want" ] || fail "$table is"$'\n'"$got"$'\n'"expected"$'\n'"$want"
}

# Windows Installer runs an execution sequence by number: <first> must come before <second>.
expect_order() {
  local first second
  first=$(rows InstallExecuteSequence | awk -F'\t' -v a="$1" '$1 == a { print $3 }')
  second=$(rows InstallExecuteSequence | awk -F'\t' -v a="$2" '$1 == a { print $3 }')
  if [ -z "$first" ] || [ -z "$second" ] || [ "$first" -ge "$second" ]; then
    fail "InstallExecuteSequence: $1 (${first:-absent}) does not come before $2 (${second:-absent})"
  fi
}

tables=$(msiinfo tables "$msi" | tr -d '\r')
for table in Property Directory Component File Feature FeatureComponents Shortcut Icon Upgrade \
  InstallExecuteSequence CustomAction AppSearch RegLocator Media; do
  grep -qxF "$table" <<<"$tables" || fail "no table $table"
done

# A per-machine 64-bit package of brightfen's Keymoor at the project's version.
expect_row Property Manufacturer brightfen
expect_row Property ProductName Keymoor
expect_row Property ProductVersion "$version"
expect_row Property UpgradeCode "$kUpgradeCode"
expect_row Property ALLUSERS 1
expect_row Property ARPPRODUCTICON keymoor.ico
rows Property | grep -qE "^ProductCode${T}\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\}$" ||
  fail "no ProductCode GUID in Property"
# The upgrade property must pass from the user's side of the install to the system's.
rows Property | grep -E "^SecureCustomProperties$T" | cut -f2 | tr ';' '\n' |
  grep -qxF WIX_UPGRADE_DETECTED || fail "WIX_UPGRADE_DETECTED is not a secure property"
template=$(msiinfo suminfo "$msi" | sed -n 's/^Template: //p')
[ "$template" = "x64;1033" ] || fail "summary template is '$template', expected 'x64;1033'"

# C:\Program Files\Keymoor\keymoor.exe, a 64-bit component (256) with the program as its key.
expect_table Directory \
  "$(row TARGETDIR '' SourceDir)" \
  "$(row ProgramFiles64Folder TARGETDIR .)" \
  "$(row INSTALLDIR ProgramFiles64Folder Keymoor)" \
  "$(row ProgramMenuFolder TARGETDIR .)"
component="^$(row Program '\{[0-9A-F-]{36}\}' INSTALLDIR 256 '' 'keymoor\.exe')\$"
rows Component | grep -qE "$component" ||
  fail "Component is '$(rows Component)', expected a 64-bit component keyed by keymoor.exe"
size=$(stat -c %s "$program")
rows File | awk -F'\t' -v size="$size" '
  $1 == "keymoor.exe" && $2 == "Program" && $3 == "keymoor.exe" && $4 == size { found = 1 }
  END { exit !found }' || fail "File is '$(rows File)', expected keymoor.exe of $size bytes"
rows File | awk -F'\t' '
  $1 == "install_webview2.ps1" && $2 == "RuntimeSetup" && $3 == "install-webview2.ps1" { found = 1 }
  END { exit !found }' || fail "File is '$(rows File)', expected install-webview2.ps1"
expect_table FeatureComponents "$(row Keymoor Program)" "$(row Keymoor RuntimeSetup)"

# The Start-menu shortcut, not advertised (its target is the file, not the feature), with the
# program's icon. Columns: Shortcut, Directory_, Name, Component_, Target, Arguments,
# Description, Hotkey, Icon_, IconIndex, ShowCmd, WkDir and four for display resources.
expect_table Shortcut "$(row StartMenuShortcut ProgramMenuFolder Keymoor Program '[#keymoor.exe]' \
  '' '' '' keymoor.ico '' '' INSTALLDIR '' '' '' '')"
expect_table Icon "$(row keymoor.ico Icon.keymoor.ico)"
msiinfo extract "$msi" Icon.keymoor.ico >"$scratch/icon.ico" 2>/dev/null || true
cmp -s "$scratch/icon.ico" "$icon" || fail "the Icon table's keymoor.ico is not the program's icon"

# Every other version, older or newer, is found (256: from 0.0.0 on, inclusive) and removed
# before anything is installed.
expect_table Upgrade "$(row "$kUpgradeCode" 0.0.0 '' '' 256 '' WIX_UPGRADE_DETECTED)"
expect_order FindRelatedProducts RemoveExistingProducts
expect_order InstallValidate RemoveExistingProducts
expect_order RemoveExistingProducts InstallInitialize

# The web view runtime: looked for in the 32-bit registry view (RegLocator type 2, raw value),
# installed late in the installation when missing, never on removal. Custom action types:
# 51 sets a property; 50 runs the program a property names, here deferred (1024), as the
# system (2048) and with its exit status ignored (64).
expect_table AppSearch "$(row WEBVIEW2_VERSION WebView2Runtime)"
expect_table RegLocator "$(row WebView2Runtime 2 "$kWebView2Key" pv 2)"
expect_table CustomAction \
  "$(row SetInstallLocation $((51 + 2048)) ARPINSTALLLOCATION '[INSTALLDIR]' '')" \
  "$(row SetWebView2Shell $((51 + 2048)) WEBVIEW2_SHELL \
    '[System64Folder]WindowsPowerShell\v1.0\powershell.exe' '')" \
  "$(row InstallWebView2Runtime $((50 + 64 + 1024 + 2048)) WEBVIEW2_SHELL "$kWebView2Command" '')"
rows InstallExecuteSequence | awk -F'\t' '$1 == "InstallWebView2Runtime" { print $2 }' |
  grep -qxF "$kWebView2Condition" ||
  fail "InstallWebView2Runtime's condition is not '$kWebView2Condition'"
expect_order InstallFiles InstallWebView2Runtime
expect_order InstallWebView2Runtime InstallFinalize
expect_order CostFinalize SetInstallLocation
expect_order SetInstallLocation InstallValidate

# The packed program is the built one with its installer kind set to MSI.
msiextract -C "$scratch/content" "$msi" >/dev/null 2>&1 || true
packed=$scratch/content/Keymoor/keymoor.exe
cp "$program" "$scratch/expected.exe"
python3 "$root/tools/set_bundle_kind.py" "$scratch/expected.exe" msi
if [ ! -f "$packed" ]; then
  fail "the package holds no Keymoor/keymoor.exe"
else
  cmp -s "$packed" "$scratch/expected.exe" ||
    fail "the packed keymoor.exe is not the built program marked MSI"
  markers=$(grep -a -o '__KEYMOOR_BUNDLE_TYPE___MSI' "$packed" | wc -l)
  [ "$markers" = 1 ] || fail "the packed keymoor.exe carries the MSI marker $markers times"
fi

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
