#!/usr/bin/env bash
# The web view runtime loader under Wine, over this session's own registry and files: the
# discovery table and the creation table of loader_probe.exe, then the runtime check against
# updater keys written with Wine's reg tool.
#
#   loader_test.sh <loader_probe.exe> <stand-in client library> <DLL without version or export> \
#                  <Wine session folder> <output folder>
#
# The rows write the Edge updater's keys and the WebView2 policies into the session's HKLM and
# HKCU and remove them again; tests that run the program's runtime check must not run at the
# same time (ctest keeps them apart with a resource lock). Not reachable under Wine, so not
# checked: a real runtime starting, and 32-bit Windows, where the updater's keys have no
# WOW6432Node.
set -uo pipefail
if [ $# -ne 5 ]; then
  echo "usage: loader_test.sh <loader_probe.exe> <client library> <other DLL> <session> <out>" >&2
  exit 2
fi
absolute() { (cd "$(dirname "$1")" && echo "$PWD/$(basename "$1")"); }
probe=$(absolute "$1")
library=$(absolute "$2")
other=$(absolute "$3")
session=$4
out=$5
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$out" && out=$(cd "$out" && pwd)
for f in "$probe" "$library" "$other"; do [ -f "$f" ] || { echo "missing $f" >&2; exit 2; }; done

in_wine() { bash "$here/../wine_env.sh" exec "$session" "$@"; }
windows_path() { in_wine winepath -w "$1" 2>/dev/null; }
# The probe sees only the variables its rows set.
run_probe() {  # run_probe <name> <args...>
  local name=$1
  shift
  timeout 60 env -u WEBVIEW2_BROWSER_EXECUTABLE_FOLDER -u WEBVIEW2_USER_DATA_FOLDER \
    -u WEBVIEW2_RELEASE_CHANNELS -u WEBVIEW2_CHANNEL_SEARCH_KIND \
    -u WEBVIEW2_RELEASE_CHANNEL_PREFERENCE -u FAKE_CLIENT_LIBRARY_RESULT \
    bash "$here/../wine_env.sh" exec "$session" wine "$probe" "$@" >"$out/$name.txt" 2>"$out/$name.err"
  local status=$?
  tr -d '\r' <"$out/$name.txt" >"$out/$name.clean" && mv "$out/$name.clean" "$out/$name.txt"
  return $status
}

failures=0
check() {  # check <what> <got> <expected>
  if [ "$2" = "$3" ]; then
    echo "ok   $1"
  else
    echo "FAIL $1: got '$2', expected '$3'"
    failures=$((failures + 1))
  fi
}

scratch="$out/scratch"
rm -rf "$scratch" && mkdir -p "$scratch"
scratch_windows=$(windows_path "$scratch")

for table in discover create; do
  run_probe "$table" "$table" "$scratch_windows" "$(windows_path "$library")" \
    "$(windows_path "$other")"
  status=$?
  sed "s/^/  $table: /" "$out/$table.txt"
  check "$table table ran to its end" "$(grep '^failures=' "$out/$table.txt")" "failures=0"
  check "$table table's status" "$status" 0
done

# The runtime check over keys written from outside, where 64-bit Windows keeps the 32-bit
# updater's machine-wide keys.
client='{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
updater='HKLM\SOFTWARE\WOW6432Node\Microsoft\EdgeUpdate'
folder="$scratch/reg/120.0.2210.91"
mkdir -p "$folder/EBWebView/x64" && : >"$folder/EBWebView/x64/EmbeddedBrowserWebView.dll"
in_wine wine reg add "$updater\\Clients\\$client" /v pv /t REG_SZ /d 120.0.2210.91 /f >/dev/null 2>&1
in_wine wine reg add "$updater\\ClientState\\$client" /v EBWebView /t REG_SZ \
  /d "$(windows_path "$folder")" /f >/dev/null 2>&1
run_probe version-installed version
check "runtime check with the Runtime installed machine-wide" "$(cat "$out/version-installed.txt")" \
  "version=120.0.2210.91"
in_wine wine reg delete "$updater" /f >/dev/null 2>&1
run_probe version-removed version
check "runtime check once it is removed" "$(cat "$out/version-removed.txt")" "version=none"

echo "$failures failed"
[ "$failures" -eq 0 ]
