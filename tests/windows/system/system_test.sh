#!/usr/bin/env bash
# The Windows shell's window-less system services under Wine: folders, random bytes, the
# manifest thread, the external opener and the environment, driven through system_probe.exe.
#
#   system_test.sh <system_probe.exe> <argv_probe.exe> <stand-in bcryptprimitives.dll> \
#                  <Wine session folder> <output folder>
#
# The session is one that tests/windows/wine_env.sh started; this script starts no X server.
# The output folder receives the probe's outputs and the scratch files of the run. Exits
# non-zero, naming every failed check, when one fails.
#
# Not reachable under Wine 8, so not asserted: the real ProcessPrng (Wine has no
# bcryptprimitives.dll; a stand-in takes its place for one run), junctions and symbolic links
# as name-surrogate reparse points (Wine shows none), and the opener's fall-back from
# SHOpenFolderAndSelectItems to the "explore" verb (Wine's SHOpenFolderAndSelectItems succeeds).
set -uo pipefail

if [ $# -ne 5 ]; then
  echo "usage: system_test.sh <system_probe.exe> <argv_probe.exe> <bcryptprimitives.dll>" \
    "<session> <out>" >&2
  exit 2
fi
absolute() { (cd "$(dirname "$1")" && echo "$PWD/$(basename "$1")"); }
probe=$(absolute "$1")
argv_probe=$(absolute "$2")
stand_in=$(absolute "$3")
session=$4
out=$5
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$out" && out=$(cd "$out" && pwd)
for f in "$probe" "$argv_probe" "$stand_in"; do
  [ -f "$f" ] || { echo "missing $f" >&2; exit 2; }
done

in_wine() { bash "$here/../wine_env.sh" exec "$session" "$@"; }
windows_path() { in_wine winepath -w "$1" 2>/dev/null; }

failures=()
check() {  # check <what> <actual> <expected>
  if [ "$2" != "$3" ]; then failures+=("$1: got '$2', expected '$3'"); fi
}

# Runs the probe (in the output folder, which the current-folder check relies on) and keeps its
# key=value lines in the associative array `seen`. A probe that does not finish is a failure: a
# modal error box would block it forever.
declare -A seen
run_probe() {  # run_probe <name> <exe> <args...>
  local name=$1 exe=$2
  shift 2
  seen=()
  (cd "$out" && timeout 20 bash "$here/../wine_env.sh" exec "$session" wine "$exe" "$@" \
    >"$out/$name.txt" 2>"$out/$name.err")
  local status=$?
  if [ $status -ne 0 ]; then
    failures+=("probe run '$name' ended with status $status (124: it did not finish)")
  fi
  local line
  while IFS= read -r line; do
    line=${line%$'\r'}
    [[ $line == *=* ]] && seen[${line%%=*}]=${line#*=}
  done <"$out/$name.txt"
}
value() { echo "${seen[$1]-<none>}"; }

# --- Folders and process
run_probe folders "$probe" folders
for folder in Audio Cache Config Data LocalData Desktop Document Download Home Picture Public \
              Template Video; do
  check "known folder $folder is an existing absolute folder" "$(value "folder.$folder")" ok
done
# Windows has neither; the core reports them as "unknown path".
check "known folder Font fails" "$(value folder.Font)" "error:unknown path"
check "known folder Runtime fails" "$(value folder.Runtime)" "error:unknown path"
check "Config is the roaming folder" "$(value folder.Config.path)" "$(value folder.Data.path)"
check "Cache is the local folder" "$(value folder.Cache.path)" "$(value folder.LocalData.path)"
check "executable path" "$(value executable)" "$(windows_path "$probe")"
check "temp folder exists, absolute, no trailing separator" "$(value temp)" ok
check "current folder exists" "$(value current)" ok
check "current folder is where the probe was started" "$(value current.path)" \
  "$(windows_path "$out")"

# --- Pure rules (verbatim prefix, ShellExecuteExW result codes)
run_probe rules "$probe" rules
check "rule tables" "$(value rules.failures)" 0

# --- Random bytes: the fallback (all Wine 8 has), and one beside the program, never loaded
run_probe random "$probe" random
check "64 random bytes differ between two draws" "$(value random.small)" ok
check "more than 1 MiB of random bytes" "$(value random.large)" ok
check "no random bytes asked" "$(value random.empty)" ok
check "no stand-in without one in the system folder" "$(value random.pattern)" 0

beside="$out/beside"
mkdir -p "$beside" && cp "$probe" "$stand_in" "$beside/"
run_probe random-beside "$beside/$(basename "$probe")" random
check "a bcryptprimitives.dll beside the program is not loaded" "$(value random.pattern)" 0
check "random bytes with a DLL beside the program" "$(value random.small)" ok

# The ProcessPrng road: the stand-in sits in the prefix's system folder for this one run.
prefix=$(in_wine bash -c 'echo "$WINEPREFIX"')
system_copy="$prefix/drive_c/windows/system32/bcryptprimitives.dll"
if [ -e "$system_copy" ]; then
  failures+=("$system_copy already exists: not replacing it")
else
  trap 'rm -f "$system_copy"' EXIT
  cp "$stand_in" "$system_copy"
  run_probe random-prng "$probe" random
  rm -f "$system_copy"
  trap - EXIT
  check "ProcessPrng from the system folder is used" "$(value random.pattern)" 1
  check "ProcessPrng fills more than 1 MiB in one call" "$(value random.large)" ok
fi

# --- The manifest thread
run_probe thread "$probe" thread
check "thread: started" "$(value thread.run)" ok
check "thread: the work ran" "$(value thread.ran)" 1
check "thread: on another thread" "$(value thread.other)" 1
check "thread: the call waited for the work" "$(value thread.waited)" 1
stack=$(value thread.stack_bytes)
if ! [[ $stack =~ ^[0-9]+$ ]] || [ "$stack" -lt 8388608 ]; then
  failures+=("thread: stack of $stack bytes, expected at least 8388608")
fi
[[ $(value thread.huge) == error:* ]] ||
  failures+=("thread: an impossible stack did not fail: '$(value thread.huge)'")
check "thread: work not run when the thread cannot start" "$(value thread.huge_ran)" 0

# --- Canonical paths of an existing folder, written several ways
folder="$out/keymoor-open-folder"
mkdir -p "$folder"
folder_windows=$(windows_path "$folder")
parent_windows=${folder_windows%\\*}
run_probe canonical "$probe" canonical "$folder_windows" "${folder_windows//\\//}/" \
  "$parent_windows\\.\\keymoor-open-folder" "\\\\?\\$folder_windows" "keymoor-open-folder" \
  "$parent_windows\\no-such-folder"
for i in 0 1 2 3 4; do
  check "canonical spelling $i" "$(value "canonical.$i")" "$folder_windows"
done
check "canonical path of a missing folder" "$(value canonical.5)" "error:2"

# --- The opener and the environment
fakebin="$out/fakebin"
record="$out/xdg-open.log"
mkdir -p "$fakebin" && rm -f "$record"
# Wine's winebrowser hands web addresses to xdg-open; this one only records them.
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s"\n' "$record" >"$fakebin/xdg-open"
chmod +x "$fakebin/xdg-open"
named="$out/with space"
mkdir -p "$named" && cp "$argv_probe" "$named/"
url='https://example.invalid/keymoor/open?q=a%20b&x=1#part'
PATH="$fakebin:$PATH" run_probe open "$probe" open "$url" "$folder_windows" \
  "$(windows_path "$named/$(basename "$argv_probe")")" "$(windows_path "$out")\\arguments.txt"
check "open https URL" "$(value open.url)" ok
check "open a file in a missing folder" "$(value open.missing_dir)" "error:3"
check "open a missing file" "$(value open.missing_file)" "error:2"
check "open a text with a NUL" "$(value open.nul)" "error:87"
check "a launch from a worker thread has COM, apartment-threaded" "$(value open.worker_com)" \
  apartment
check "open an existing folder" "$(value open.folder)" ok
check "a file-manager window showed the folder" "$(value open.folder_window)" 1
check "open an address that spells a path to the folder" "$(value open.address_over_folder)" \
  "error:not opened: the address also names a local file or folder: https://dirtrap.example/../../keymoor-open-folder"
check "no file-manager window showed the folder for the address" \
  "$(value open.address_over_folder_window)" 0
check "open a relative path" "$(value open.relative)" \
  "error:not an absolute path or a URL: keymoor-open-folder"
check "open a relative path with a named program" "$(value open_with.relative)" \
  "error:not an absolute path or a URL: keymoor-open-folder"
check "open with a missing program" "$(value open_with.missing_program)" "error:3"
for key in empty_name equals_in_name nul_in_name nul_in_value; do
  check "environment: $key" "$(value "env.$key")" rejected
done
check "environment: a variable set reads back" "$(value env.readback)" 1
check "environment: set" "$(value env.set)" ok
check "open with a named program" "$(value open_with)" ok
check "named program received one argument" "$(value open_with.arguments)" 1
check "named program's argument is the text" "$(value open_with.exact)" 1
# winebrowser runs on after the probe's launch returned.
for _ in $(seq 100); do [ -s "$record" ] && break; sleep 0.1; done
check "xdg-open received the URL" "$(cat "$record" 2>/dev/null)" "$url"

if [ ${#failures[@]} -gt 0 ]; then
  printf 'FAIL: %s\n' "${failures[@]}" >&2
  echo "system_test: ${#failures[@]} check(s) failed; probe outputs in $out" >&2
  exit 1
fi
echo "system_test: all checks passed"
