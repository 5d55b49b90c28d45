#!/usr/bin/env bash
# Shows Keymoor desktop against the demo service: installs what the build needs, builds the
# program with its service origin pointed at the demo, serves the demo on loopback and starts the
# program. With a display it stays until the window is closed or Ctrl-C; without one it runs
# under its own Xvfb, saves a screenshot once the page shows in the window, says where, and ends.
#
# KEYMOOR_DEMO_PORT (default 47615) is the demo's port; it is part of the built-in origin.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
repo=$PWD
port=${KEYMOOR_DEMO_PORT:-47615}
origin="http://keymoor.localhost:${port}"
build="$repo/build/demo"
screenshot="$build/screenshot.png"

bash scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKEYMOOR_SERVICE_ORIGIN="$origin" \
  -DKEYMOOR_BUILD_TESTS=OFF -DKEYMOOR_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target keymoor --parallel 2

work=$(mktemp -d "${TMPDIR:-/tmp}/keymoor-demo.XXXXXX")
pids=()  # everything started here, stopped by id in reverse order
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# wait_for SECONDS DESCRIPTION COMMAND...: polls COMMAND until it succeeds.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    if ((SECONDS >= deadline)); then
      echo "run.sh: timed out waiting for $what" >&2
      return 1
    fi
    sleep 0.2
  done
}

python3 demo/serve.py --port "$port" >"$work/serve.log" 2>&1 &
server=$!
pids+=("$server")
serving() { grep -q '^serving' "$work/serve.log" || ! kill -0 "$server" 2>/dev/null; }
wait_for 30 "the demo server" serving
kill -0 "$server" 2>/dev/null || { cat "$work/serve.log" >&2; exit 1; }

headless=0
if [ -z "${DISPLAY:-}" ]; then
  headless=1
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=("$!")
  wait_for 30 "Xvfb" test -s "$work/display"
  export DISPLAY=":$(head -n1 "$work/display")"
  # A window manager for the title bar and a tray for the icon, as on a desktop.
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=("$!")
  trayer --edge top --align right --SetDockType true --SetPartialStrut true \
    --widthtype request --height 28 --transparent false --tint 0x303030 >"$work/trayer.log" 2>&1 &
  pids+=("$!")
  wait_for 30 "openbox" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
fi

# Loopback names must not go to a proxy the user may have configured.
export no_proxy="localhost,.localhost,127.0.0.1${no_proxy:+,$no_proxy}"
log="$build/keymoor.log"
"$build/keymoor" >"$log" 2>&1 &
program=$!
pids+=("$program")
echo "Keymoor runs (pid $program) against $origin; its output goes to $log"

# The demo page asks for /api/rendered once the frame that shows its session state is painted.
rendered() { grep -q '/api/rendered' "$work/serve.log" || ! kill -0 "$program" 2>/dev/null; }
wait_for 120 "the page to be drawn" rendered
if ! kill -0 "$program" 2>/dev/null; then
  wait "$program" && status=0 || status=$?
  echo "run.sh: the program ended with status $status:" >&2
  cat "$log" >&2
  exit 1
fi
# The page is drawn in the engine; the screen follows a moment later. The window's own picture
# must show the page, not the web view's empty background (a single colour), and be settled:
# the same in two captures a moment apart.
window=$(timeout 30 xdotool search --sync --all --limit 1 --pid "$program" --name 'Password Manager' 2>/dev/null | head -n1 || true)
painted() {
  import -window "$window" "$work/window.png" 2>/dev/null || return 1
  local colours
  colours=$(convert "$work/window.png" -format '%k' info: 2>/dev/null || echo 0)
  if ((colours > 16)) && [ -f "$work/previous.png" ] &&
    compare -metric AE "$work/previous.png" "$work/window.png" null: 2>/dev/null; then
    return 0
  fi
  mv "$work/window.png" "$work/previous.png"
  sleep 0.3
  return 1
}
if [ -z "$window" ] || ! wait_for 60 "the page to show on the screen" painted; then
  echo "run.sh: the window never showed the page; its output is in $log" >&2
  exit 1
fi
import -window root "$work/shot.png"
cp "$work/shot.png" "$screenshot"
echo "Screenshot of the screen after the page loaded: $screenshot"

if ((headless)); then
  echo "No display: the program ran under Xvfb ($DISPLAY) and is ended now."
  exit 0
fi
echo "Close the Keymoor window, choose Quit in its tray menu, or press Ctrl-C to end."
wait "$program" && status=0 || status=$?
echo "Keymoor ended with status $status."
