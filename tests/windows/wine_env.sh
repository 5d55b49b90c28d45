#!/usr/bin/env bash
# One Wine session for the Windows tests: an X server, a Wine prefix and a running wineserver,
# shared by every test of a run.
#
#   wine_env.sh start <dir>        makes (once) the prefix <dir>/prefix, starts Xvfb and a
#                                  persistent wineserver, writes <dir>/env
#   wine_env.sh exec <dir> cmd...  runs cmd with that session's DISPLAY and WINEPREFIX
#   wine_env.sh stop <dir>         ends the wineserver and the X server
#
# The prefix draws its own window frames (Managed=N): without a window manager, Wine's X11
# driver otherwise waits 2 s on every hide or destroy of a top-level window.
set -euo pipefail
action=${1:?usage: wine_env.sh start|exec|stop <dir> [cmd...]}
dir=$(mkdir -p "${2:?missing session folder}" && cd "$2" && pwd)
shift 2

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
export WINEPREFIX="$dir/prefix"

start() {
  if [ -f "$dir/env" ]; then stop; fi
  local display=
  for n in $(seq 70 130); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
  done
  [ -n "$display" ] || { echo "no free X display" >&2; exit 1; }
  Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
  echo $! >"$dir/xvfb.pid"
  export DISPLAY=":$display"
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done

  if [ ! -f "$WINEPREFIX/.keymoor-ready" ]; then
    rm -rf "$WINEPREFIX"
    wineboot --init >"$dir/wineboot.log" 2>&1
    wineserver -w
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    # Debian's Wine does not find its own Marlett (the caption buttons' glyphs) by itself.
    if [ -f /usr/share/wine/fonts/marlett.ttf ]; then
      cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    fi
    wineserver -w
    touch "$WINEPREFIX/.keymoor-ready"
  fi
  # One server for the whole run: a start then costs 0.2 s instead of 0.7 s.
  wineserver -p </dev/null >/dev/null 2>&1
  # Wine's own services (services.exe, rpcss, ...) start with the first program and outlive
  # it, keeping that program's output open: start them here, away from any test's output.
  wine cmd /c exit </dev/null >>"$dir/wineboot.log" 2>&1
  printf 'export DISPLAY=%q WINEPREFIX=%q\n' "$DISPLAY" "$WINEPREFIX" >"$dir/env"
}

stop() {
  if [ -f "$dir/env" ]; then
    # shellcheck disable=SC1091
    source "$dir/env"
    wineserver -k 2>/dev/null || true
    rm -f "$dir/env"
  fi
  if [ -f "$dir/xvfb.pid" ]; then
    kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true
    rm -f "$dir/xvfb.pid"
  fi
}

case $action in
  start) start ;;
  stop) stop ;;
  exec)
    [ -f "$dir/env" ] || { echo "no Wine session in $dir: run 'wine_env.sh start $dir' first" >&2; exit 1; }
    # shellcheck disable=SC1091
    source "$dir/env"
    exec "$@" ;;
  *) echo "unknown action $action" >&2; exit 2 ;;
esac
