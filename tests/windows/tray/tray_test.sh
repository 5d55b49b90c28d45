#!/usr/bin/env bash
# The tray icon, its menu and the icon and menu builders under Wine, driven through
# tray_probe.exe. Runs in a session made by wine_env.sh; says what failed and exits 1 if
# anything did.
#
#   tray_test.sh <tray_probe.exe> <wine session folder> <output folder for logs and screenshots>
#
# Without a notification area host under Xvfb, Wine shows the icons in its own "Wine System
# Tray" window at the top left; the test finds the icon there by its colour (magenta) and
# clicks it with xdotool. Wine's Shell_NotifyIconGetRect does not know the icon, so events carry
# no icon rectangle here and the pointer's leaving is judged by its distance from where it came
# in; on Windows the rectangle decides.
set -uo pipefail
probe=${1:?usage: tray_test.sh <tray_probe.exe> <wine session> <output folder>}
session=${2:?missing Wine session folder}
out=${3:?missing output folder}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
failures=0

in_session() { bash "$here/../wine_env.sh" exec "$session" "$@"; }
failed() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# ---------------------------------------------------------------------------------------------
# Icons, menu bitmaps and menus, read back right after they were made

in_session wine "$probe" unit >"$out/unit.log" 2>"$out/unit.err"
side=$(sed -n 's/^small_icon=//p' "$out/unit.log")
# Icon pixels come back in GDI's order: blue, green, red, alpha. The transparent pixel (row 1,
# column 1) loses its colour and is set in the mask. Menu bitmaps are premultiplied.
unit_expected=(
  "icon_2x2_is_icon=1"
  "icon_2x2_size=2x2"
  "icon_2x2_bits=32"
  "icon_2x2_bgra=00,00,ff,ff,00,ff,00,80,ff,00,10,ff,00,00,00,00"
  "icon_2x2_mask_rows=00,40"
  "icon_zero_width=null"
  "icon_zero_height=null"
  "icon_short_span=null"
  "icon_empty_span=null"
  "icon_long_span=2x2"
  "icon_huge_side=null"
  "fitted_big=16x16"
  "fitted_small=2x2"
  "menu_bitmap_size=${side}x${side}"
  "menu_bitmap_bits=32"
  "menu_bitmap_pixel=00,00,80,80"
  "menu_bitmap_wide_corner=00,00,00,00"
  "menu_bitmap_wide_centre=ff,00,00,ff"
  "menu_bitmap_short=null"
  "popup.count=6"
  "popup.0=string id=1000 enabled bitmap text=&Show probe"
  "popup.1=string id=1001 enabled checked text=&Check	Ctrl+Shift+K"
  "popup.2=separator enabled"
  "popup.3=string id=1002 grayed text=&Disabled"
  "popup.4=string submenu=2 enabled text=&More"
  "popup.4.0=string id=1003 enabled text=&Nested	Alt+F4"
  "popup.4.1=string id=1004 enabled text=Co&py"
  "popup.5=string id=1005 enabled text=&Quit"
  "command.0=none"
  "command.999=none"
  "command.1000=show role=None"
  "command.1002=disabled role=None"
  "command.1003=nested role=None"
  "command.1004=copy role=Copy"
  "command.1005=quit role=None"
  "command.1006=none"
  "destroyed_menu_is_menu=0"
  "destroyed_submenu_is_menu=0"
  "destroyed_bitmap_type=0"
  "bar.count=6"
  "bar.4=string submenu=2 enabled text=&More"
  "bar.4.0=string id=1003 enabled text=&Nested	Alt+F4"
  "empty_menu=0"
)
[ -n "$side" ] || failed "unit: the probe printed no small_icon line (see $out/unit.log)"
for line in "${unit_expected[@]}"; do
  grep -qxF -- "$line" "$out/unit.log" && continue
  failed "unit: expected '$line', got '$(grep -F -- "${line%%=*}=" "$out/unit.log" | head -1)'"
done

# ---------------------------------------------------------------------------------------------
# Accelerator texts

accelerators=(
  "CmdOrCtrl+Shift+Q|Ctrl+Shift+Q"
  "CommandOrControl+a|Ctrl+A"
  "Control+Alt+Delete|Ctrl+Alt+Delete"
  "ctrl+option+F5|Ctrl+Alt+F5"
  "Super+e|Win+E"
  "Cmd+Shift+z|Win+Shift+Z"
  "Command+Meta+Space|Win+Win+Space"
  "Ctrl++|Ctrl++"
  "Shift+PageDown|Shift+PageDown"
  "Ctrl + q|Ctrl+Q"
  "F11|F11"
)
inputs=()
for row in "${accelerators[@]}"; do inputs+=("${row%%|*}"); done
in_session wine "$probe" accelerator "${inputs[@]}" >"$out/accelerators.log" 2>&1
mapfile -t shown < <(sed -n 's/^accelerator=//p' "$out/accelerators.log")
for i in "${!accelerators[@]}"; do
  row=${accelerators[$i]}
  [ "${shown[$i]-<none>}" = "${row#*|}" ] ||
    failed "accelerator_text '${row%%|*}': expected '${row#*|}', got '${shown[$i]-<none>}'"
done

# ---------------------------------------------------------------------------------------------
# The tray icon

log=$out/tray.log
fifo=$out/commands
rm -f "$fifo" "$log"
mkfifo "$fifo"
exec {commands}<>"$fifo"
in_session wine "$probe" tray <"$fifo" >"$log" 2>"$out/tray.err" {commands}>&- &
probe_job=$!

lines() { wc -l <"$log" 2>/dev/null || echo 0; }
# wait_for PATTERN AFTER: true once a line after line AFTER of the log matches PATTERN; false
# after a few seconds, or at once when the probe has ended.
wait_for() {
  for _ in $(seq 60); do
    tail -n +$(($2 + 1)) "$log" 2>/dev/null | grep -qE -- "$1" && return 0
    kill -0 "$probe_job" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}
# after LINE: what the probe printed after that line.
after() { tail -n +$(($1 + 1)) "$log"; }
# ask COMMAND...: runs a command of the probe and waits for its answer.
ask() {
  local start
  start=$(lines)
  echo "$*" >&"$commands"
  wait_for "^done=$1\$" "$start" || { failed "the probe did not answer '$*'"; return 1; }
}
answer() { # answer KEY: the last value the probe printed for KEY
  sed -n "s/^$1=//p" "$log" | tail -1
}
menu_open() {
  ask menu_open && [ "$(answer menu_open)" = 1 ]
}
wait_menu_open() {
  for _ in $(seq 50); do menu_open && return 0; sleep 0.05; done
  return 1
}
# Keys go to the X window that has the focus; after a click that is Wine's tray window, so the
# menu's window gets the focus first.
menu_keys() {
  local menu
  menu=$(in_session xdotool search --onlyvisible --class "$(basename "$probe")" | head -1)
  [ -n "$menu" ] || { failed "no menu window on the screen"; return 1; }
  in_session xdotool windowfocus "$menu" key --delay 100 "$@"
}

tray_window() {
  in_session xdotool search --onlyvisible --name 'Wine System Tray' 2>/dev/null | head -1
}
# icon_on_screen NAME: screenshot NAME.png; prints "x y count" for the magenta pixels inside
# Wine's tray window (their centre and number), nothing when there are none.
icon_on_screen() {
  local window X Y WIDTH HEIGHT
  in_session import -window root "$out/$1.png"
  window=$(tray_window)
  [ -n "$window" ] || return 0
  eval "$(in_session xdotool getwindowgeometry --shell "$window" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  /usr/bin/convert "$out/$1.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage txt:- |
    awk -F'[,: ]+' -v dx="$X" -v dy="$Y" '
      /#FF00FF/ { sx += $1; sy += $2; n++ }
      END { if (n) printf "%d %d %d\n", sx / n + dx, sy / n + dy, n }'
}

# click_icon BUTTON [REPEAT]: clicks the icon, each time a few pixels from the last click,
# because the tray window takes two clicks on one spot in quick succession for a double click.
# Sets cx, cy to where it clicked.
clicks=0
click_icon() {
  local offset=$((clicks % 2 == 0 ? -3 : 3))
  clicks=$((clicks + 1))
  cx=$((x + offset))
  cy=$((y + offset))
  in_session xdotool mousemove "$cx" "$cy" click --repeat "${2:-1}" --delay 60 "$1"
}

# icon_shows yes|no NAME: whether the icon comes to show (or goes), polling the screen, because
# the tray window repaints after the change has been accepted.
icon_shows() {
  local seen
  for _ in $(seq 20); do
    seen=no
    [ -n "$(icon_on_screen "$2")" ] && seen=yes
    [ "$seen" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# Ends the probe's loop and answers its exit status; a probe that does not end goes.
finish_tray() {
  echo quit >&"$commands"
  for _ in $(seq 100); do
    kill -0 "$probe_job" 2>/dev/null || break
    sleep 0.05
  done
  kill "$probe_job" 2>/dev/null
  wait "$probe_job"
  local status=$?
  exec {commands}>&-
  return $status
}

tray_checks() {
  wait_for '^ready=1$' 0 || { failed "the probe made no tray icon: $(head -3 "$log")"; return 1; }
  grep -qx 'created=ok' "$log" || { failed "create_tray_icon: $(answer created)"; return 1; }
  [ "$(answer tray_id)" = probe-tray ] || failed "id(): expected probe-tray, got $(answer tray_id)"
  [ "$(answer title)" = ok ] || failed "set_title: $(answer title)"
  [ "$(answer present)" = 1 ] || failed "the notification area does not hold the new icon"

  local found start
  found=$(icon_on_screen 01-added)
  [ -n "$found" ] || { failed "no magenta icon in Wine's tray window (01-added.png)"; return 1; }
  read -r x y _ <<<"$found"

  # The pointer on the icon: Enter, then Move; away from it: one Leave.
  start=$(lines)
  in_session xdotool mousemove 600 600
  in_session xdotool mousemove "$x" "$y"
  wait_for "^event=Enter .*id=probe-tray pointer=$x,$y " "$start" || failed "no Enter at $x,$y"
  in_session xdotool mousemove $((x + 1)) $((y + 1))
  wait_for "^event=Move .*pointer=$((x + 1)),$((y + 1)) " "$start" || failed "no Move"
  in_session xdotool mousemove 600 600
  wait_for '^event=Leave ' "$start" || failed "no Leave after the pointer went away"
  ask present
  local order
  order=$(after "$start" | sed -n 's/^event=\([A-Za-z]*\) .*/\1/p' | uniq | tr '\n' ' ')
  [ "$order" = "Enter Move Leave " ] ||
    failed "pointer events: expected 'Enter Move Leave', got '$order'"
  [ "$(after "$start" | grep -c '^event=Leave ')" = 1 ] || failed "more than one Leave"

  # A left click: the press and the release are reported, and the press opens the menu.
  start=$(lines)
  click_icon 1
  wait_for "^event=Click button=Left state=Down id=probe-tray pointer=$cx,$cy " "$start" ||
    failed "left click: no Click Left Down with the id and the pointer"
  wait_for '^event=Click button=Left state=Up id=probe-tray ' "$start" ||
    failed "left click: no Click Left Up"
  wait_menu_open || { failed "left click: no menu"; return 1; }
  in_session import -window root "$out/02-menu.png"
  menu_keys s
  wait_for '^picked=show$' "$start" || failed "left click: picking Show gave no on_menu(show)"
  menu_open && failed "left click: a menu is still open after the pick"

  # A right click opens one menu, not a second one for the WM_CONTEXTMENU that follows.
  start=$(lines)
  click_icon 3
  wait_for '^event=Click button=Right state=Down id=probe-tray ' "$start" ||
    failed "right click: no Click Right Down"
  wait_for '^event=Click button=Right state=Up ' "$start" || failed "right click: no Click Right Up"
  wait_menu_open || { failed "right click: no menu"; return 1; }
  menu_keys c
  wait_for '^picked=check$' "$start" || failed "right click: picking Check gave no on_menu(check)"
  menu_open && failed "right click: a second menu opened after the pick"

  # The same with the button held until after the pick: the release and its WM_CONTEXTMENU
  # then arrive when no menu is open any more, and still open none.
  start=$(lines)
  in_session xdotool mousemove "$x" "$y" mousedown 3
  if ! wait_menu_open; then
    failed "right button held: no menu"
    in_session xdotool mouseup 3
    return 1
  fi
  menu_keys c
  wait_for '^picked=check$' "$start" ||
    failed "right button held: picking Check gave no on_menu(check)"
  in_session xdotool mouseup 3
  wait_for '^event=Click button=Right state=Up ' "$start" ||
    failed "right button held: no Click Right Up"
  menu_open && failed "right button held: its release opened the menu again"
  in_session xdotool mousemove 600 600

  # An item of the submenu.
  start=$(lines)
  click_icon 1
  wait_menu_open || { failed "submenu: no menu"; return 1; }
  menu_keys m n
  wait_for '^picked=nested$' "$start" || failed "submenu: picking Nested gave no on_menu(nested)"

  # The disabled item cannot be picked; the next pick still arrives.
  start=$(lines)
  click_icon 1
  wait_menu_open || { failed "disabled item: no menu"; return 1; }
  menu_keys d
  menu_open && menu_keys Escape
  click_icon 1
  wait_menu_open || { failed "disabled item: no menu the second time"; return 1; }
  menu_keys q
  wait_for '^picked=quit$' "$start" || failed "disabled item: picking Quit gave no on_menu(quit)"
  [ "$(after "$start" | grep -c '^picked=')" = 1 ] ||
    failed "disabled item: picks were $(after "$start" | grep '^picked=' | tr '\n' ' ')"

  # Without the menu on the left button: a double click, and no menu.
  ask left_menu 0
  start=$(lines)
  click_icon 1 2
  wait_for '^event=DoubleClick button=Left .*id=probe-tray ' "$start" ||
    failed "double click: no DoubleClick Left"
  menu_open && failed "double click: a menu opened although it opens on the right button only"
  ask left_menu 1

  # The middle button is reported and opens nothing.
  start=$(lines)
  click_icon 2
  wait_for '^event=Click button=Middle state=Down ' "$start" || failed "no Click Middle Down"
  wait_for '^event=Click button=Middle state=Up ' "$start" || failed "no Click Middle Up"
  menu_open && failed "middle click: a menu opened"
  in_session xdotool mousemove 600 600

  # Icon and tooltip changes reach the notification area.
  ask icon none
  [ "$(answer icon)" = ok ] || failed "set_icon(none): $(answer icon)"
  ask repaint
  icon_shows no 03-no-icon || failed "the icon still shows after set_icon(none)"
  ask icon magenta
  [ "$(answer icon)" = ok ] || failed "set_icon(pixels): $(answer icon)"
  icon_shows yes 04-icon-again || failed "the icon does not show after set_icon"
  ask tooltip "A tooltip longer than the notification area takes: $(printf 'x%.0s' $(seq 200))"
  [ "$(answer tooltip)" = ok ] || failed "set_tooltip: $(answer tooltip)"

  # Hidden: out of the notification area; shown: back.
  ask visible 0
  [ "$(answer visible)/$(answer present)" = ok/0 ] ||
    failed "set_visible(false): $(answer visible), present=$(answer present)"
  ask visible 1
  [ "$(answer visible)/$(answer present)" = ok/1 ] ||
    failed "set_visible(true): $(answer visible), present=$(answer present)"

  # Explorer restarts: the icon is gone, then TaskbarCreated brings it back.
  ask taskbar_created
  [ "$(answer lost)/$(answer present_before)" = 1/0 ] ||
    failed "could not take the icon away to imitate Explorer's restart"
  [ "$(answer present_after)" = 1 ] || failed "TaskbarCreated did not add the icon again"
  icon_shows yes 05-readded || failed "the icon does not show after TaskbarCreated"

  # A menu can be taken away and given back.
  ask menu none
  start=$(lines)
  click_icon 3
  wait_for '^event=Click button=Right state=Up ' "$start" || failed "no click without a menu"
  menu_open && failed "a menu opened after set_menu(nullopt)"
  ask menu full
  [ "$(answer menu)" = ok ] || failed "set_menu: $(answer menu)"
  in_session xdotool mousemove 600 600

  # The menu key or Shift+F10 on the focused icon: the menu rises from the icon, wherever the
  # pointer is, and closing it with nothing picked hands the focus back to the notification
  # area. A pick, or a menu the mouse opened, leaves the focus alone.
  local left top right bottom returns
  ask focus_returns
  returns=$(answer focus_returns)
  ask keyboard_menu 300 400
  wait_menu_open || { failed "keyboard: no menu"; return 1; }
  in_session import -window root "$out/09-keyboard-menu.png"
  ask menu_rect
  read -r left top right bottom <<<"$(answer menu_rect | tr ',' ' ')"
  { [ "${left:-0}" -ge 298 ] && [ "$left" -le 302 ] && [ "$bottom" -ge 398 ] &&
    [ "$bottom" -le 402 ] && [ "$top" -lt "$bottom" ]; } ||
    failed "keyboard: the menu at $(answer menu_rect), not rising from the icon's 300,400"
  menu_keys Escape
  menu_open && failed "keyboard: the menu stayed open after Escape"
  ask focus_returns
  [ "$(answer focus_returns)" = $((returns + 1)) ] ||
    failed "keyboard: the focus went back to the notification area $(answer focus_returns) -" \
      "$returns times after Escape, not once"
  ask keyboard_menu 300 400
  wait_menu_open || { failed "keyboard: no menu the second time"; return 1; }
  start=$(lines)
  menu_keys s
  wait_for '^picked=show$' "$start" || failed "keyboard: picking Show gave no on_menu(show)"
  click_icon 3
  wait_menu_open || { failed "right click after the keyboard: no menu"; return 1; }
  menu_keys Escape
  menu_open && failed "right click after the keyboard: the menu stayed open after Escape"
  ask focus_returns
  [ "$(answer focus_returns)" = $((returns + 1)) ] ||
    failed "a pick or a mouse menu handed the focus to the notification area"
  in_session xdotool mousemove 600 600

  # Destroyed by its own menu handler, and while its menu is open: the menu goes with it, and
  # the loop runs on.
  ask destroy_on_pick
  start=$(lines)
  click_icon 1
  wait_menu_open || { failed "destroy in handler: no menu"; return 1; }
  menu_keys s
  wait_for '^destroyed_in_handler=1$' "$start" ||
    failed "the menu handler could not destroy the tray icon"
  ask present
  [ "$(answer present)" = 0 ] ||
    failed "destroyed in its handler, the icon stays in the notification area"
  ask create
  [ "$(answer created)" = ok ] || { failed "making the icon again: $(answer created)"; return 1; }
  click_icon 1
  wait_menu_open || { failed "destroy with open menu: no menu"; return 1; }
  ask destroy
  [ "$(answer window_after)/$(answer present_after)" = 0/0 ] ||
    failed "destroyed with its menu open, the tray icon left" \
      "window=$(answer window_after) present=$(answer present_after)"
  menu_open && failed "the menu stayed open after its tray icon was destroyed"
  # Made without an image: in the notification area all the same, and an image comes later.
  ask create noicon
  [ "$(answer created)/$(answer present)" = ok/1 ] ||
    failed "a tray icon without image: $(answer created), present=$(answer present)"
  ask repaint
  icon_shows no 06-no-image || failed "an image shows for a tray icon made without one"
  ask icon magenta
  icon_shows yes 07-image-later || failed "the image given after creation does not show"
  in_session xdotool mousemove 600 600

  # Destroying the object removes the icon and the window.
  ask destroy
  [ "$(answer window_before)/$(answer window_after)" = 1/0 ] ||
    failed "destroying the tray icon left its window" \
      "(before=$(answer window_before), after=$(answer window_after))"
  [ "$(answer present_after)" = 0 ] ||
    failed "destroying the tray icon left the icon in the notification area"
  icon_shows no 08-destroyed || failed "the icon still shows after the tray icon was destroyed"

  # No notification area yet when the icon is made (a program started with the session): the
  # icon is made all the same and comes when the area announces itself ...
  ask absent 1
  ask create
  [ "$(answer created)/$(answer present)" = ok/0 ] ||
    failed "without a notification area: $(answer created), present=$(answer present)"
  ask absent 0
  ask taskbar_created
  [ "$(answer present_after)" = 1 ] || failed "the first TaskbarCreated did not add the icon"
  icon_shows yes 10-after-logon || failed "the icon does not show after the first TaskbarCreated"
  ask destroy
  # ... or, from a shell that does not announce it, on the timed attempts (1 s, then 2 s later).
  ask absent 1
  ask create
  sleep 1.5
  ask present
  [ "$(answer present)" = 0 ] || failed "the icon came while the notification area was absent"
  ask absent 0
  sleep 2.2
  ask present
  [ "$(answer present)" = 1 ] || failed "no timed attempt added the icon once the area was there"
  icon_shows yes 11-timed-add || failed "the icon does not show after a timed attempt"
  ask destroy
}

tray_checks
finish_tray || failed "the probe ended with status $?: $(tail -3 "$out/tray.err")"
grep -q '^exit=0$' "$log" || failed "the probe did not end its loop normally"

if [ "$failures" -gt 0 ]; then
  echo "tray_test: $failures check(s) failed; logs and screenshots in $out" >&2
  exit 1
fi
echo "tray_test: all checks passed"
