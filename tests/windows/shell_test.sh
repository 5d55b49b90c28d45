#!/usr/bin/env bash
# Runs shell_probe.exe in a Wine session and checks what it reports about the Win32 shell: the
# loop, monitors, native windows and the dialog shown when the web view runtime is missing.
#
#   shell_test.sh <shell_probe.exe> <wine session folder> <output folder>
#
# The session is one that tests/windows/wine_env.sh started (an Xvfb of 1280x800 and a prefix
# whose windows Wine frames itself). A screenshot of the dialog goes to the output folder.
#
# What Wine cannot show, and is therefore not checked here: per-monitor awareness V2 (Wine 8
# refuses it and starts processes per-monitor aware anyway), DPIs other than 96 and moves
# between monitors of different DPI (one Xvfb screen, WM_DPICHANGED never comes), the foreground
# lock that the Alt nudge works around, and the task dialog's need for version 6 of the common
# controls (Wine's comctl32 has the dialog either way; the executable's manifest is checked
# statically).
set -uo pipefail
probe=${1:?usage: shell_test.sh <shell_probe.exe> <wine session> <output folder>}
session=${2:?missing Wine session folder}
out=${3:?missing output folder}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
report="$out/shell_probe.txt"
in_session() { bash "$here/wine_env.sh" exec "$session" "$@"; }

# The download link of the dialog opens through the shell, which under Wine ends in xdg-open:
# this stand-in records the address instead of starting a browser.
mkdir -p "$out/bin"
rm -f "$out/opened.txt"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s"\n' "$out/opened.txt" >"$out/bin/xdg-open"
chmod +x "$out/bin/xdg-open"

# Not through in_session: $! must be the process that becomes the probe (wine_env.sh and wine
# exec into it), so that a hung probe can be ended.
PATH="$out/bin:$PATH" bash "$here/wine_env.sh" exec "$session" wine "$probe" 2>"$report" &
probe_pid=$!

# The dialog is the probe's last step.
dialog=
for _ in $(seq 150); do
  dialog=$(in_session xdotool search --name '^Error$' 2>/dev/null | head -n 1)
  [ -n "$dialog" ] && break
  kill -0 "$probe_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -n "$dialog" ]; then
  sleep 0.5  # the dialog paints after it appears
  in_session /usr/bin/import -window root "$out/runtime-missing-dialog.png"
  # Places in Wine 8's layout of this dialog: the link's first line, below the first paragraph,
  # and the OK button across the bottom.
  geometry=$(in_session xdotool getwindowgeometry --shell "$dialog")
  x=$(sed -n 's/^X=//p' <<<"$geometry")
  y=$(sed -n 's/^Y=//p' <<<"$geometry")
  width=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
  height=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
  in_session xdotool mousemove $((x + 90)) $((y + 75)) click 1
  for _ in $(seq 50); do [ -s "$out/opened.txt" ] && break; sleep 0.1; done
  # The clicked link keeps the focus, and Return would open it again: OK takes a click. (Return
  # alone presses OK; Escape does not close a task dialog in Wine 8.)
  in_session xdotool mousemove $((x + width / 2)) $((y + height - 20)) click 1
  for _ in $(seq 20); do kill -0 "$probe_pid" 2>/dev/null || break; sleep 0.1; done
  # Should the layout differ, the link was missed and Return still presses OK.
  if kill -0 "$probe_pid" 2>/dev/null; then in_session xdotool key Return; fi
fi
for _ in $(seq 100); do kill -0 "$probe_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$probe_pid" 2>/dev/null; then
  kill "$probe_pid" 2>/dev/null
  echo "FAIL: the probe did not finish; its report so far:" >&2
  cat "$report" >&2
  exit 1
fi
wait "$probe_pid"
status=$?

failures=0
failed() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
check() {  # check <key> <expected value> <what it means>
  local got
  got=$(tr -d '\r' <"$report" | grep -m1 "^$1=" | cut -d= -f2-)
  if [ "$got" != "$2" ]; then
    failed "$3: $1 is '${got:-<missing>}', expected '$2'"
  fi
}

[ "$status" -eq 0 ] || failed "the probe exited with $status"
[ -n "$dialog" ] || failed "no top-level window titled 'Error' appeared"
download=https://developer.microsoft.com/en-us/microsoft-edge/webview2/
opened=$(head -n 1 "$out/opened.txt" 2>/dev/null)
[ "$opened" = "$download" ] || failed "the dialog's link opened '${opened:-nothing}', not $download"

while IFS='|' read -r key expected meaning; do
  check "$key" "$expected" "$meaning"
done <<'TABLE'
main_thread|1|the creating thread is the main thread
other_thread|0|another thread is not the main thread
ready.calls|1|on_ready runs once
tasks.in_order|1|tasks posted from another thread run in posting order
tasks.on_main|1|posted tasks run on the main thread
run.code|7|run() returns the code given to quit()
post_after_end|0|post() after the loop ended refuses
race.accepted_after_refusal|0|once post() refused, it keeps refusing
race.ran_twice|0|no task runs twice when posts race with quit()
race.all_accounted|1|every accepted task is run or dropped, never lost
monitors.count|1|the session's X server has one monitor
primary.bounds|0,0,1280,800|the primary monitor covers the X screen
primary.work_area|0,0,1280,800|nothing covers part of the screen
primary.scale|1.000000|the session runs at 96 DPI
primary.named|1|monitors carry the device name
primary.listed|1|the primary monitor is among monitors()
frame.1.sides|1|a decorated frame has borders
cursor|none|the cursor position is known
geometry.main.inner|1200x800|at 96 DPI 1200x800 logical is the client area, even on a small screen
geometry.main.resizable|1|a resizable window has a sizing border
geometry.main.scale|1.000000|the window's scale follows the monitor's DPI
geometry.fixed.inner|640x480|a window that cannot be resized gets its client area too
geometry.fixed.outer_position|100,50|the described position places the outer frame
geometry.fixed.resizable|0|a fixed window has no sizing border
geometry.fixed.maximizable|0|a fixed window has no maximise button
window.title|Keymoor — Probe|the title survives the trip through UTF-16
window.visible_at_start|1|a new window is shown
window.visible_after_hide|0|hide() hides
window.visible_after_show|1|show() shows
window.set_foreground|1|the system lets the window take the foreground
window.focused|1|the foreground window is focused
window.focused_events|1|activation becomes a Focused event
window.evaluate_script|the window has no web view|scripts need a web view
window.resized_matches|1|a Resized event carries the new client size
window.moved_matches|1|a Moved event carries the new client-area position
window.theme_dark|dark|AppsUseLightTheme=0 is the dark theme
window.theme_events|1|a theme change is reported once, a repeated notice not again
window.theme_event_dark|1|the ThemeChanged event carries the new theme
menu.set|none|a window takes a menu bar
menu.item_text|&Lock\tCtrl+L|an item shows its mnemonic and, after a tab, its accelerator
menu.picked|lock|choosing an item of the bar reaches the handler with the item's id
menu.page_below_bar|1|the bar takes its room from the page, not from beside it
menu.remove|none|the bar can be removed
menu.removed|1|a removed bar is off the window
close.prevented.requests|1|a close request reaches the handler
close.prevented.alive|1|a prevented close keeps the window
close.allowed.requests|2|the second close request reaches the handler
close.allowed.destroyed_events|1|an allowed close destroys the window
close.allowed.alive|0|a destroyed window is not alive
close.allowed.native_exists|0|the native window is gone
close.allowed.inner_size|the window is gone|queries of a destroyed window fail
close.allowed.show|the window is gone|operations of a destroyed window fail
drop.native_exists|0|dropping the object destroys the native window
drop.close_requests|0|dropping the object asks nobody
drop.destroyed_events|0|dropping the object reports nothing
create_window.error|the WebView2 Runtime is not installed|no runtime: the dialog, then failure
TABLE

top=$(tr -d '\r' <"$report" | grep -m1 '^frame.1.top=' | cut -d= -f2)
if ! [ "${top:-0}" -gt 0 ] 2>/dev/null; then
  failed "decoration_frame(1.0) has no caption on top (top='${top:-<missing>}')"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed; the probe's report is $report" >&2
  exit 1
fi
echo "shell_test: all checks passed"
