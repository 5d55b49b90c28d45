#!/usr/bin/env bash
# The installer package under Wine's msiexec: install, upgrade to a newer version, go back to
# the older one, remove.
#
#   msi_install_test.sh <keymoor-a.b.c-x64.msi> <keymoor.ico> <Wine session folder> <output folder>
#
# The newer version is a second package, built here with the same packaging script from the
# packed program plus a few trailing bytes, so that the installed file tells which version put
# it there. The session is one that tests/windows/wine_env.sh started. Whatever happens, every
# Keymoor product is removed from the session's prefix again before the script ends, and what a
# killed run left is removed by the next one. The output folder keeps msiexec's logs. Prints
# each failed check; exits 1 when any fails.
#
# Where Wine's msiexec differs from Windows':
# - ProgramMenuFolder is the user's Start menu even in a per-machine install, so the shortcut is
#   looked for in both Start menus.
# - Add/Remove Programs' DisplayIcon is not written; the product's icon is registered as
#   ProductIcon of the product, which is what is checked.
# - Creating a shortcut runs winemenubuilder, which writes menu entries and icons into the
#   host user's XDG folders and never removes them: it is switched off for every msiexec here.
# - The web view runtime cannot be installed (Wine has no PowerShell to run the step); only
#   that the step runs and fails harmlessly is seen.
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: msi_install_test.sh <package.msi> <keymoor.ico> <Wine session folder>" \
    "<output folder>" >&2
  exit 2
fi
absolute() { (cd "$(dirname "$1")" && echo "$PWD/$(basename "$1")"); }
msi=$(absolute "$1")
icon=$(absolute "$2")
session=$3
out=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
for f in "$msi" "$icon"; do
  [ -f "$f" ] || { echo "missing $f" >&2; exit 2; }
done
mkdir -p "$out" && out=$(cd "$out" && pwd)
rm -f "$out"/*.log "$out"/*.txt

readonly kUpgradeCode='{65F09239-C0A2-40ED-B2CE-819D2695BBF1}'
readonly kUninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
readonly kInstallerProducts='HKLM\Software\Classes\Installer\Products'
readonly kInstallerUpgradeCodes='HKLM\Software\Classes\Installer\UpgradeCodes'
readonly kWineCallLimit=60

# Every Wine program is bounded: a message box that nobody answers would otherwise hang the run.
in_wine() {
  timeout -k 5 "$kWineCallLimit" bash "$here/wine_env.sh" exec "$session" \
    env WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" "$@"
}
in_wine true || { echo "no Wine session in $session" >&2; exit 2; }
prefix=$(in_wine printenv WINEPREFIX)
drive_c=$prefix/drive_c

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# Windows Installer files a GUID in the registry "packed": the first three groups reversed,
# then each byte of the rest with its two hex digits swapped. Packing twice gives the GUID back.
packed() {
  local hex=${1//[\{\}-]/} result i
  result=$(rev <<<"${hex:0:8}")$(rev <<<"${hex:8:4}")$(rev <<<"${hex:12:4}")
  for ((i = 16; i < 32; i += 2)); do result+=${hex:i+1:1}${hex:i:1}; done
  echo "$result"
}
unpacked() {
  local hex
  hex=$(packed "$1")
  echo "{${hex:0:8}-${hex:8:4}-${hex:12:4}-${hex:16:4}-${hex:20:12}}"
}

# The names of a registry key's values and subkeys as `reg query` lists them; nothing when the
# key does not exist.
reg_lines() { in_wine wine reg query "$@" 2>/dev/null | tr -d '\r' || true; }
value_in() {  # value_in <name>: the data of that value in `reg query` lines on the input
  sed -n "s/^    $1    REG_[A-Z_]*    //p"
}
key_exists() { in_wine wine reg query "$1" >/dev/null 2>&1; }
# The product codes that Windows Installer has registered under Keymoor's upgrade code.
registered_products() {
  local name
  reg_lines "$kInstallerUpgradeCodes\\$(packed "$kUpgradeCode")" |
    sed -n 's/^    \([0-9A-F]\{32\}\)    REG_SZ.*/\1/p' |
    while read -r name; do unpacked "$name"; done
}

msiexec() {  # msiexec <log name> <arguments...>: msiexec /qn with a verbose log in the output
  local name=$1
  shift
  in_wine wine msiexec "$@" /qn /l*v "$(in_wine winepath -w "$out/$name.log")" \
    >"$out/$name.stdout.txt" 2>&1
}

# Every Keymoor product in the prefix, by its upgrade code or by its uninstall entry: a faulty
# package can leave a product installed that its upgrade code no longer lists.
keymoor_products() {
  {
    registered_products
    reg_lines "$kUninstall" /s | awk '
      /^HKEY/ { key = $0 }
      /^    DisplayName    REG_SZ    Keymoor$/ { sub(/.*\\/, "", key); print key }'
  } | sort -u
}

# One step of the test: msiexec /i or /x on a package; an exit status other than 0 is a failure.
msiexec_step() {  # msiexec_step <log name> </i|/x> <package.msi>
  local status=0
  msiexec "$1" "$2" "$(in_wine winepath -w "$3")" || status=$?
  [ $status = 0 ] || fail "$1: msiexec $2 $(basename "$3") ended with status $status"
}

remove_all_products() {
  local code
  for code in $(keymoor_products); do
    msiexec "cleanup-$code" /x "$code" || echo "could not remove $code from the prefix" >&2
  done
}

# Inside the output folder, so that even a run that is killed leaves nothing outside the build.
scratch=$out/scratch
rm -rf "$scratch" && mkdir "$scratch"
trap 'remove_all_products; rm -rf "$scratch"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Left over from a run that was killed: this test is the only one that installs Keymoor.
leftovers=$(keymoor_products)
if [ -n "$leftovers" ]; then
  echo "note: removing Keymoor left in the prefix: ${leftovers//$'\n'/ }"
  remove_all_products
fi

property_of() {  # property_of <package.msi> <name>
  (cd "$scratch" && msiinfo export "$1" Property) | tr -d '\r' | sed -n "s/^$2\t//p"
}
product_code() { property_of "$1" ProductCode; }
version_of() { property_of "$1" ProductVersion; }

# The newer package: the packed program with trailing bytes that Windows never loads.
msiextract -C "$scratch/older" "$msi" >/dev/null
older_program=$scratch/older/Keymoor/keymoor.exe
older_version=$(version_of "$msi")
IFS=. read -r major minor patch <<<"$older_version"
newer_version=$major.$minor.$((patch + 1))
cp "$older_program" "$scratch/keymoor.exe"
printf 'keymoor upgrade test %s\n' "$newer_version" >>"$scratch/keymoor.exe"
newer=$scratch/keymoor-$newer_version-x64.msi
bash "$root/packaging/windows/build_msi.sh" "$scratch/keymoor.exe" "$icon" "$newer_version" \
  "$newer" 2>"$out/build-newer.txt"
msiextract -C "$scratch/newer" "$newer" >/dev/null
newer_program=$scratch/newer/Keymoor/keymoor.exe
if cmp -s "$older_program" "$newer_program"; then
  fail "the newer package's program is the older one's"
fi

installed_program=$drive_c/Program\ Files/Keymoor/keymoor.exe
# The host path of a folder that Windows names by an environment variable.
windows_folder() { in_wine winepath -u "$(in_wine wine cmd /c echo "%$1%" | tr -d '\r')"; }
start_menu_links=(
  "$(windows_folder ProgramData)/Microsoft/Windows/Start Menu/Programs/Keymoor.lnk"
  "$(windows_folder APPDATA)/Microsoft/Windows/Start Menu/Programs/Keymoor.lnk"
)

# The state after installing <package>: one product, its files, shortcut and uninstall entry.
expect_installed() {  # expect_installed <step> <package.msi> <its program>
  local step=$1 package=$2 program=$3 code version link links=() products
  code=$(product_code "$package")
  version=$(version_of "$package")
  products=$(registered_products)
  [ "$products" = "$code" ] ||
    fail "$step: products registered for Keymoor: '${products//$'\n'/ }', expected $code only"

  if [ ! -f "$installed_program" ]; then
    fail "$step: no C:\\Program Files\\Keymoor\\keymoor.exe"
  else
    cmp -s "$installed_program" "$program" ||
      fail "$step: C:\\Program Files\\Keymoor\\keymoor.exe is not the program of version $version"
    grep -qaF '__KEYMOOR_BUNDLE_TYPE___MSI' "$installed_program" ||
      fail "$step: the installed program does not carry the MSI marker"
  fi

  for link in "${start_menu_links[@]}"; do
    if [ -f "$link" ]; then links+=("$link"); fi
  done
  if [ ${#links[@]} != 1 ]; then
    fail "$step: ${#links[@]} Start-menu shortcuts Keymoor.lnk, expected one"
  else
    # A shell link keeps its target's path in the code page and the icon's in UTF-16.
    strings -a "${links[0]}" | grep -qxF 'C:\Program Files\Keymoor\keymoor.exe' ||
      fail "$step: Keymoor.lnk does not point at C:\\Program Files\\Keymoor\\keymoor.exe"
    strings -a -e l "${links[0]}" | grep -qF "C:\\windows\\Installer\\$code\\keymoor.ico" ||
      fail "$step: Keymoor.lnk does not take its icon from the product's keymoor.ico"
  fi
  local icon_copy=$drive_c/windows/Installer/$code/keymoor.ico
  local icon_path="C:\\windows\\Installer\\$code\\keymoor.ico"
  cmp -s "$icon_copy" "$icon" || fail "$step: $icon_path is not the program's icon"
  local product_icon
  product_icon=$(reg_lines "$kInstallerProducts\\$(packed "$code")" | value_in ProductIcon)
  [ "$product_icon" = "$icon_path" ] ||
    fail "$step: the product's icon is registered as '$product_icon', expected $icon_path"

  local entry=$kUninstall\\$code values name want got
  values=$(reg_lines "$entry")
  local -A expected=([DisplayName]=Keymoor [Publisher]=brightfen [DisplayVersion]=$version
                     [InstallLocation]="C:\\Program Files\\Keymoor\\")
  for name in "${!expected[@]}"; do
    want=${expected[$name]}
    got=$(value_in "$name" <<<"$values")
    [ "$got" = "$want" ] || fail "$step: $entry $name is '$got', expected '$want'"
  done
  local entries
  entries=$(reg_lines "$kUninstall" /s | grep -cxF '    DisplayName    REG_SZ    Keymoor' || true)
  [ "$entries" = 1 ] || fail "$step: $entries uninstall entries named Keymoor, expected one"
}

# Install: the web view runtime is missing under Wine and cannot be installed (Wine has no
# PowerShell), which must not fail the installation.
msiexec_step install /i "$msi"
expect_installed "install $older_version" "$msi" "$older_program"
grep -q 'Action start .*: InstallWebView2Runtime\.' "$out/install.log" ||
  fail "install $older_version: the web view runtime's installation did not run"

msiexec_step upgrade /i "$newer"
expect_installed "upgrade to $newer_version" "$newer" "$newer_program"
if key_exists "$kUninstall\\$(product_code "$msi")"; then
  fail "upgrade to $newer_version: version $older_version's uninstall entry is left"
fi

# An older version may replace a newer one.
msiexec_step downgrade /i "$msi"
expect_installed "back to $older_version" "$msi" "$older_program"

code=$(product_code "$msi")
msiexec_step remove /x "$msi"
leftovers=$(keymoor_products)
[ -z "$leftovers" ] || fail "remove: products still installed: ${leftovers//$'\n'/ }"
left=("$drive_c/Program Files/Keymoor" "$drive_c/windows/Installer/$code" "${start_menu_links[@]}")
for path in "${left[@]}"; do
  if [ -e "$path" ]; then fail "remove: $path is left"; fi
done
if key_exists "$kUninstall\\$code"; then fail "remove: the uninstall entry $code is left"; fi
if grep -q 'InstallWebView2Runtime' "$out/remove.log"; then
  fail "remove: the web view runtime's installation ran"
fi

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed; msiexec's logs are in $out"
  exit 1
fi
echo "all checks passed"
