#!/usr/bin/env bash
# Start-up under Wine, where no web view runtime exists: the program must report the missing
# runtime in its "Error" dialog, end when the dialog's OK is pressed, exit with status 101 and
# say why on standard error.
#
#   startup_smoke.sh <keymoor.exe> <wine session folder> <output folder>
#
# The session is one started by wine_env.sh (it provides the X server). Leaves in the output
# folder the program's standard error (stderr.txt) and a screenshot of the dialog
# (runtime-missing-dialog.png). Prints one line per check; exits 1 when any fails.
set -uo pipefail
exe=${1:?usage: startup_smoke.sh <keymoor.exe> <wine session folder> <output folder>}
session=${2:?missing wine session folder}
out=${3:?missing output folder}
here=$(cd "$(dirname "$0")" && pwd)
wine_env=$here/wine_env.sh
exe=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")
mkdir -p "$out"
screenshot=$out/runtime-missing-dialog.png
errors=$out/stderr.txt
rm -f "$screenshot" "$errors"

readonly kWindowWait=20 kExitWait=20
failures=0
check() {  # check <name> <passed: 0|1> [detail]
  if [ "$2" = 1 ]; then
    echo "ok   $1"
  else
    echo "FAIL $1${3:+: $3}"
    failures=$((failures + 1))
  fi
}
in_session() { bash "$wine_env" exec "$session" "$@"; }

[ -f "$exe" ] || { echo "no such program: $exe" >&2; exit 2; }
in_session true || exit 2

# Started directly, not through in_session: wine_env.sh replaces itself with wine, which becomes
# the program, so $! is the program's own process and can be stopped if it hangs.
bash "$wine_env" exec "$session" wine "$exe" >"$out/stdout.txt" 2>"$errors" &
pid=$!
ended=0
status=

# Polls for up to <seconds> for the program to end; sets ended and status.
await_exit() {
  local deadline=$((SECONDS + $1))
  while [ $SECONDS -lt $deadline ] && kill -0 "$pid" 2>/dev/null; do sleep 0.2; done
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    status=$?
    ended=1
  fi
}

window=
deadline=$((SECONDS + kWindowWait))
while [ $SECONDS -lt $deadline ]; do
  window=$(in_session xdotool search --name '^Error$' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
why="none within ${kWindowWait} s"
kill -0 "$pid" 2>/dev/null || why="the program ended first"
check "an \"Error\" window appears" "$([ -n "$window" ] && echo 1 || echo 0)" "$why"

if [ -n "$window" ]; then
  # The window exists before its contents are painted: shoot again until something is drawn.
  colours=0
  for _ in $(seq 25); do
    in_session /usr/bin/import -window root "$screenshot"
    colours=$(/usr/bin/identify -format '%k' "$screenshot" 2>/dev/null || echo 0)
    [ "${colours:-0}" -gt 8 ] && break
    sleep 0.2
  done
  check "the screenshot shows a drawn dialog" "$([ "${colours:-0}" -gt 8 ] && echo 1 || echo 0)" \
    "$colours colours"
  # Return presses the dialog's default button, OK.
  in_session xdotool key Return
fi

await_exit "$kExitWait"
if [ $ended = 0 ]; then
  check "the program ends" 0 "still running ${kExitWait} s later; stopping it"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
else
  check "the program ends" 1
  check "exit status 101" "$([ "$status" = 101 ] && echo 1 || echo 0)" "status $status"
fi
check "standard error says \"Failed to setup app: \"" \
  "$(grep -q '^Failed to setup app: ' "$errors" && echo 1 || echo 0)" \
  "$(head -c 300 "$errors" | tr '\n' '|')"

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
