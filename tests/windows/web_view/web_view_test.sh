#!/usr/bin/env bash
# The program itself under Wine, with the fake web view runtime (fake_runtime/) in the place of
# Edge's: what the shell sets up on the web view, what it does with the page's navigations and
# bridge calls, its window, tray icon and both ways of ending, and how it gives the service back
# when the page's processes fail, the page hangs or the service cannot be reached.
#
#   web_view_test.sh <keymoor.exe> <fake EmbeddedBrowserWebView.dll> <Wine session> <output folder>
#
# The session is one that wine_env.sh started. The fake records what it saw in a log of
# "key=value" lines (<output>/<run>.log) and plays the page from its own scenario (see
# fake_runtime/scenario.h): this script drives the window and the tray like a user and reads
# the log. Two runs: one ends through the tray menu's Quit, the other by closing the window;
# then runs with a slow or failing runtime, and runs in which something befalls the page
# (fake_runtime/page_trouble.h), each ended by closing the window. Prints one "ok"/"FAIL" line
# per check; exits 1 when any fails.
#
# Only a real runtime can show what the page does with the answers (the fake checks what the
# shell hands over, not how Edge takes it), keys reaching the page once the focus is handed to
# the web view, and DPIs other than 96; nor whether Edge reports its failures as the fake does
# (the address a crashed page reports, the order of a failed load's events, how often a hung
# page is reported).
set -uo pipefail
exe=${1:?usage: web_view_test.sh <keymoor.exe> <EmbeddedBrowserWebView.dll> <session> <out>}
library=${2:?missing fake EmbeddedBrowserWebView.dll}
session=${3:?missing Wine session folder}
out=${4:?missing output folder}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out" && out=$(cd "$out" && pwd)
# The browser executable folder holds EBWebView\x64\EmbeddedBrowserWebView.dll.
runtime=$(cd "$(dirname "$library")/../.." && pwd)

readonly kTitle='Keymoor — Password Manager' kService='https://keymoor.example/'
readonly kForeign='https://example.invalid/elsewhere?from=keymoor'
failures=0
check() {  # check <what> <passed: 0|1> [what was seen instead]
  if [ "$2" = 1 ]; then
    echo "ok   $1"
  else
    echo "FAIL $1${3:+: $3}"
    failures=$((failures + 1))
  fi
}
holds() { "$@" && echo 1 || echo 0; }
in_session() { bash "$here/../wine_env.sh" exec "$session" "$@"; }
windows_path() { in_session winepath -w "$1" 2>/dev/null | tr -d '\r'; }

in_session true || exit 2
for f in "$exe" "$runtime/EBWebView/x64/EmbeddedBrowserWebView.dll"; do
  [ -f "$f" ] || { echo "missing $f" >&2; exit 2; }
done

# Wine's winebrowser hands the opened address to xdg-open: this one records it.
mkdir -p "$out/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s"\n' "$out/opened.txt" >"$out/bin/xdg-open"
chmod +x "$out/bin/xdg-open"
runtime_windows=$(windows_path "$runtime")

# start <run>: the program with the fake runtime, its log in $log; $pid is the program (wine
# and wine_env.sh exec into it).
start() {
  log=$out/$1.log
  errors=$out/$1.stderr
  rm -f "$log" "$errors" "$out/opened.txt"
  PATH="$out/bin:$PATH" WEBVIEW2_BROWSER_EXECUTABLE_FOLDER="$runtime_windows" \
    KEYMOOR_FAKE_RUNTIME_LOG="$(windows_path "$log")" \
    bash "$here/../wine_env.sh" exec "$session" wine "$exe" >"$out/$1.stdout" 2>"$errors" &
  pid=$!
}
# await_line <extended regex> <seconds>: true once a line of the log matches.
await_line() {
  local deadline=$((SECONDS + $2))
  while [ $SECONDS -lt $deadline ]; do
    grep -qE -- "$1" "$log" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -qE -- "$1" "$log" 2>/dev/null
}
# The value of the first, or last, fact of a key.
first() { tr -d '\r' <"$log" | grep -m1 -F -- "$1=" | grep -- "^$1=" | cut -d= -f2-; }
last() { grep -F -- "$1=" "$log" | grep -- "^$1=" | tail -n 1 | cut -d= -f2-; }
# await_exit <run> <seconds>: checks that the program ends, with status 0.
await_exit() {
  local deadline=$((SECONDS + $2))
  while [ $SECONDS -lt $deadline ] && kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    check "$1: the program ends" 0 "still running $2 s later; stopping it"
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return
  fi
  wait "$pid"
  local status=$?
  check "$1: the program ends with status 0" "$(holds [ "$status" = 0 ])" \
    "status $status; $(head -c 300 "$errors" | tr '\n' '|')"
}
# The rules of the runtime, checked over a whole run once it is over: no call off the UI
# thread or after Close, no request left unanswered or answered twice, no handler failing, no
# method the fake does not offer.
rules_kept() {
  local broken
  broken=$(grep -E '^(breach|handler_failed|unimplemented)=' "$log" | sort -u | head -5 | tr '\n' '|')
  check "$1: the shell kept the runtime's rules" "$(holds [ -z "$broken" ])" "$broken"
  check "$1: the controller closed while its window still existed" \
    "$(holds [ "$(first controller.closed)" = "parent alive" ])" "$(first controller.closed)"
}
main_window() { in_session xdotool search --name "^$kTitle\$" 2>/dev/null | head -n 1; }
# await_window: $window is the main window once it shows (within 3 s), or empty.
await_window() {
  window=
  for _ in $(seq 30); do window=$(main_window); [ -n "$window" ] && break; sleep 0.1; done
}

# ---------------------------------------------------------------------------------------------
# First run: start-up, the page's scenario, a resize, the tray icon and its Quit.

start quit
await_line '^scenario=done$' 30
check "the fake's scenario ran to its end" "$(holds grep -qx 'scenario=done' "$log")" \
  "last facts: $(tail -n 3 "$log" | cut -c1-120 | tr '\n' '|')"

# What the shell asked of the runtime and answered the page, fact by fact.
while IFS=';' read -r key expected meaning; do
  got=$(first "$key")
  check "$meaning" "$(holds [ "$got" = "$expected" ])" "$key is '${got:-<missing>}'"
done <<TABLE
create.runtime_type;1;the runtime is started as a fixed-version folder
create.check_running_instance;1;a running browser of the data folder may take the request over
create.apartment;sta;COM is a single-threaded apartment on the creating thread
options.additional_browser_arguments;--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required;the browser arguments
options.language;en-US;the language is the user's interface language
options.target_compatible_browser_version;143.0.3650.58;the target compatible browser version
controller.parent.title;$kTitle;the web view goes into the window titled "$kTitle"
controller.parent.client;0,0,1200,773;the client area at 96 DPI is 1200 wide and as high as the 800-pixel screen leaves
bounds;0,0,1200,773;the web view fills the client area from the start
setting.IsScriptEnabled;1;scripts on
setting.IsWebMessageEnabled;1;posted messages on
setting.AreDevToolsEnabled;0;developer tools off
setting.IsZoomControlEnabled;0;zoom control off
setting.IsStatusBarEnabled;0;status bar off
setting.AreDefaultContextMenusEnabled;1;default context menus on
setting.AreBrowserAcceleratorKeysEnabled;1;browser accelerator keys on (Settings3)
setting.IsGeneralAutofillEnabled;0;general autofill off (Settings4)
setting.IsPasswordAutosaveEnabled;0;password autosave off (Settings4)
setting.IsPinchZoomEnabled;0;pinch zoom off (Settings5)
setting.IsSwipeNavigationEnabled;0;swipe navigation off (Settings6)
filter;http://ipc.localhost/* context=0 kinds=4294967295;requests for ipc.localhost from every frame are intercepted
navigate;$kService;the web view navigates to the service
navigate.document_scripts_confirmed;1;the document-start script was in place before the navigation
navigation.service.cancelled;0;the service's own page loads
navigation.foreign.put_Cancel;1;a navigation to a foreign host is cancelled
navigation.foreign.cancelled;1;the foreign page does not load
scenario.invoke_key_found;1;the document-start script carries the invoke key
resource.version.status;200;an allowed bridge call is answered 200
resource.version.header.bridge-response;ok;with Bridge-Response: ok
resource.version.header.content-type;application/json;as JSON
resource.version.body;"1.0.6";and the program's version
resource.version.header.access-control-expose-headers;Bridge-Response;the page may read Bridge-Response
resource.title.status;200;a command answered later, from the main loop, is answered 200
resource.title.body;"$kTitle";with the window's title
resource.refused.status;200;a command the permissions refuse is answered 200
resource.refused.header.bridge-response;error;with Bridge-Response: error
resource.refused.body;"Command plugin:app|app_hide not allowed by ACL";and the refusal
resource.wrong_key.status;403;a call with a wrong invoke key gets a bare 403
resource.wrong_key.body;;with no body
resource.preflight.status;200;a preflight is answered 200
resource.preflight.header.access-control-allow-headers;*;allowing every header
TABLE

# Backslashes are written doubled in the log.
folder=$(first create.user_data_folder | sed 's/\\\\/\\/g')
local_data=$(in_session wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
check "the user data folder is the identifier's under the local application data" \
  "$(holds [ "$folder" = "$local_data\\com.brightfen.keymoordesk" ])" "$folder"

IFS=, read -r left top right bottom <<<"$(first controller.parent.window)"
IFS=, read -r area_left area_top area_right area_bottom <<<"$(first controller.parent.work_area)"
width=$((right - left)) height=$((bottom - top))
want_left=$(((area_right - area_left - width) / 2 + area_left))
want_top=$(((area_bottom - area_top - height) / 2 + area_top))
check "the window is centred on the work area" \
  "$(holds [ "$left,$top" = "$want_left,$want_top" ])" "at $left,$top, centred is $want_left,$want_top"
# The session's 1280 x 800 screen is lower than the page's 800 pixels and the frame: the window
# is made lower, and the caption stays on the screen.
inside() {
  [ "$left" -ge "$area_left" ] && [ "$top" -ge "$area_top" ] && [ "$right" -le "$area_right" ] &&
    [ "$bottom" -le "$area_bottom" ]
}
check "the whole window is inside the work area" "$(holds inside)" \
  "window $left,$top-$right,$bottom, work area $area_left,$area_top-$area_right,$area_bottom"

script=$(first document_script)
check "the document-start script starts with the guard of the top frame and the service's origin" \
  "$(case $script in '(function () {\n  if (window !== window.top || window.location.origin !== "https://keymoor.example") return;\n'*) echo 1 ;; *) echo 0 ;; esac)" \
  "${script:0:120}"
check "the document-start script defines window.ipc" \
  "$(holds grep -qF "Object.defineProperty(window, 'ipc'" <<<"$script")"

# The link hook runs once the service's page has loaded.
line_of() { grep -n -m1 -E -- "$1" "$log" | cut -d: -f1; }
hook_at=$(line_of '^execute_script=.*_kmDesktopHooked')
started_at=$(line_of '^navigation.service.starting=')
loaded_at=$(line_of '^navigation.service.completed=')
hook_on_load() {
  [ -n "$hook_at" ] && [ "${started_at:-0}" -lt "$hook_at" ] && [ "${loaded_at:-0}" -gt "$hook_at" ]
}
check "the page-load hook runs the link-hook script when the page has loaded" \
  "$(holds hook_on_load)" "script at line ${hook_at:-none}, page loaded at ${loaded_at:-none}"
check "the link hook keeps the page on the service's host" \
  "$(holds grep -q "^execute_script=.*_kmDesktopHooked.*hostname !== 'keymoor.example'" "$log")"

check "a posted call is answered with a script running its callback" \
  "$(holds grep -qxF 'execute_script=window.__BRIDGE_INTERNALS__.runCallback(31, "1.0.6")' "$log")" \
  "$(grep '^execute_script=window' "$log" | head -n 2 | tr '\n' '|')"
check "a posted call with a wrong key gets no answer" \
  "$(holds [ -z "$(grep -E '^execute_script=.*runCallback\(4[12],' "$log")" ])"

for _ in $(seq 50); do [ -s "$out/opened.txt" ] && break; sleep 0.1; done
check "the foreign address goes to the system's opener" \
  "$(holds [ "$(head -n 1 "$out/opened.txt" 2>/dev/null)" = "$kForeign" ])" \
  "opened '$(head -n 1 "$out/opened.txt" 2>/dev/null)'"

# The window, as X shows it.
window=$(main_window)
check "a window titled \"$kTitle\" appears" "$(holds [ -n "$window" ])"

# A user's resize: the left border dragged 200 pixels to the right. (Wine keeps the size of a
# window that draws its own frame when X alone is asked to change it.)
drag_left_border() {
  eval "$(in_session xdotool getwindowgeometry --shell "$window" | grep -E '^(X|Y)=')"
  in_session xdotool mousemove $((X + 2)) 400 mousedown 1 sleep 0.2 mousemove $((X + 100)) 400 \
    sleep 0.2 mousemove $((X + 202)) 400 sleep 0.2 mouseup 1
}
if [ -n "$window" ]; then
  drag_left_border
  await_line '^bounds=0,0,1000,' 5
fi
pairs=$(paste -d' ' <(sed -n 's/^bounds=//p' "$log") <(sed -n 's/^bounds.client=//p' "$log"))
# Every bounds the web view was given was the client area of that moment, the last one too.
bounds_follow() {
  [ "$(last bounds)" != 0,0,1200,773 ] && awk '$1 != $2 { bad = 1 } END { exit bad }' <<<"$pairs"
}
check "the web view's bounds follow the client area on resize" "$(holds bounds_follow)" \
  "$(tr '\n' '|' <<<"$pairs")"
# Dragging the left border moves the window too.
check "the web view hears that its window moved" \
  "$(holds grep -qx 'call=ICoreWebView2Controller::NotifyParentWindowPositionChanged' "$log")"
check "the window's keyboard focus goes into the web view" \
  "$(holds grep -qx 'controller.move_focus=0' "$log")"

# The tray icon: Wine's own "Wine System Tray" window (no tray host runs under Xvfb) shows it
# below its caption; the icon is the non-white spot there.
tray=$(in_session xdotool search --onlyvisible --name '^Wine System Tray$' 2>/dev/null | head -n 1)
icon=
if [ -n "$tray" ]; then
  eval "$(in_session xdotool getwindowgeometry --shell "$tray" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  in_session import -window root "$out/tray.png"
  # Inside the frame and below the caption.
  icon=$(/usr/bin/convert "$out/tray.png" -crop "$((WIDTH - 8))x$((HEIGHT - 27))+$((X + 4))+$((Y + 23))" \
    +repage txt:- | awk -F'[,: ]+' -v dx=$((X + 4)) -v dy=$((Y + 23)) '
      !/^#/ && !/#FFFFFF/ { sx += $1; sy += $2; n++ }
      END { if (n > 20) printf "%d %d\n", sx / n + dx, sy / n + dy }')
fi
check "the tray icon appears" "$(holds [ -n "$icon" ])" "tray window '${tray:-none}'"
if [ -n "$icon" ]; then
  read -r icon_x icon_y <<<"$icon"
  # The pointer rests on the icon: its tooltip shows; read back from the screen.
  before=$(in_session xdotool search --onlyvisible --name '' 2>/dev/null | sort)
  in_session xdotool mousemove "$icon_x" "$icon_y" sleep 0.2 mousemove $((icon_x + 1)) "$icon_y"
  tip=
  for _ in $(seq 30); do
    tip=$(comm -13 <(echo "$before") \
      <(in_session xdotool search --onlyvisible --name '' 2>/dev/null | sort) | head -n 1)
    [ -n "$tip" ] && break
    sleep 0.1
  done
  text=
  if [ -n "$tip" ]; then
    sleep 0.3  # painted after it shows
    eval "$(in_session xdotool getwindowgeometry --shell "$tip" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    in_session import -window root "$out/tooltip.png"
    /usr/bin/convert "$out/tooltip.png" -crop "$((WIDTH - 6))x$((HEIGHT - 4))+$((X + 3))+$((Y + 2))" \
      +repage -colorspace Gray -resize 400% -bordercolor white -border 30 "$out/tooltip-text.png"
    text=$(tesseract "$out/tooltip-text.png" stdout --psm 7 2>/dev/null | tr -d '\f' | head -n 1)
  fi
  check "the tray icon's tooltip reads \"Keymoor\"" "$(holds [ "$text" = Keymoor ])" \
    "tooltip window '${tip:-none}', read '$text'"

  # Its menu's last item is Quit.
  in_session xdotool mousemove "$icon_x" "$icon_y" click 1
  menu=
  for _ in $(seq 30); do
    menu=$(in_session xdotool search --onlyvisible --class "$(basename "$exe")" 2>/dev/null |
      grep -vx "$window" | head -n 1)
    [ -n "$menu" ] && break
    sleep 0.1
  done
  check "a click on the tray icon opens its menu" "$(holds [ -n "$menu" ])"
  [ -n "$menu" ] && in_session xdotool windowfocus "$menu" key --delay 100 Up Return
fi
await_exit quit 10
rules_kept quit
tr -d '\r' <"$errors" | grep -qx 'bridge: dropped "": an invoke key of 18 bytes is not this process.s key' &&
  ! grep -q 'not-the-invoke-key' "$errors"
check "a posted text with a wrong key is dropped and said so, by its length alone" \
  "$(holds [ $? = 0 ])" \
  "$(head -c 300 "$errors" | tr '\n' '|')"

# ---------------------------------------------------------------------------------------------
# Second run: the window is closed (Alt+F4 makes WM_CLOSE).

# The arguments a user or an administrator adds are appended to the program's own.
export WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS=--lang=de
start close
unset WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS
await_line '^navigate=' 30
check "close: the variable's browser arguments follow the program's own" \
  "$(holds [ "$(first options.additional_browser_arguments)" = "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required --lang=de" ])" \
  "$(first options.additional_browser_arguments)"
await_window
check "close: the window appears" "$(holds [ -n "$window" ])"
if [ -n "$window" ]; then
  in_session xdotool windowfocus --sync "$window" key --clearmodifiers alt+F4
fi
await_exit close 10
rules_kept close

# ---------------------------------------------------------------------------------------------
# A cold start: the window shows before its web view exists, and the user closes it then.

export KEYMOOR_FAKE_RUNTIME_SLOW_CONTROLLER=4000
start close-while-starting
unset KEYMOOR_FAKE_RUNTIME_SLOW_CONTROLLER
await_line '^controller.creation_waits=1$' 30
await_window
check "a cold start: the window shows while its web view is made" "$(holds [ -n "$window" ])"
if [ -n "$window" ]; then
  in_session xdotool windowfocus --sync "$window" key --clearmodifiers alt+F4
fi
await_exit close-while-starting 15
check "a cold start closed: nothing on standard error" "$(holds [ ! -s "$errors" ])" \
  "$(head -c 300 "$errors" | tr '\n' '|')"

# ---------------------------------------------------------------------------------------------
# A service slow to answer: after half a second a line sweeps along the top of the page until
# the page arrives, and then it goes.

# green_pixels NAME: how many pixels of the line's colour the main window shows along its top.
green_pixels() {
  in_session import -window "$window" "$out/$1.png"
  /usr/bin/convert "$out/$1.png" -crop 1400x60+0+0 +repage txt:- | grep -ci '#1F5239'
}
export KEYMOOR_FAKE_RUNTIME_SLOW_SERVICE=4000
start slow-service
unset KEYMOOR_FAKE_RUNTIME_SLOW_SERVICE
await_line '^navigation.service.starting=' 30
await_window
sleep 1.5
while_slow=$(green_pixels slow-service-loading)
await_line '^navigation.service.completed=1$' 15
sleep 0.5
after_load=$(green_pixels slow-service-loaded)
check "a slow service: the loading line shows along the top, and goes once the page is there" \
  "$(holds [ "${while_slow:-0}" -gt 20 ] && [ "${after_load:-1}" -eq 0 ])" \
  "$while_slow pixels of the line while loading, $after_load after"
[ -n "$window" ] && in_session xdotool windowfocus --sync "$window" key --clearmodifiers alt+F4
await_exit slow-service 15

# ---------------------------------------------------------------------------------------------
# The window resized while the runtime takes its time over the document-start script: the web
# view has the new client area once it is in place.

export KEYMOOR_FAKE_RUNTIME_SLOW_SCRIPT=3000
start resize-while-starting
unset KEYMOOR_FAKE_RUNTIME_SLOW_SCRIPT
await_line '^document_script.waits=1$' 30
await_window
[ -n "$window" ] && drag_left_border
await_line '^navigate=' 30
resized_bounds=$(last bounds)
client_now=$(last bounds.client)
took_new_area() {
  [ -n "$window" ] && [ "$resized_bounds" = "$client_now" ] && [ "$resized_bounds" != 0,0,1200,773 ]
}
check "resized while starting: the web view takes the new client area" "$(holds took_new_area)" \
  "bounds $resized_bounds, client area $client_now"
[ -n "$window" ] && in_session xdotool windowfocus --sync "$window" key --clearmodifiers alt+F4
await_exit resize-while-starting 15

# ---------------------------------------------------------------------------------------------
# Runs with a runtime that lets the shell down (KEYMOOR_FAKE_RUNTIME_FAIL): every bridge
# request the filter catches still gets its answer from the program, a bare 500 where nothing
# else can be made, and none goes on to the network.

for failing in get_Request GetDeferral CreateWebResourceResponse; do
  export KEYMOOR_FAKE_RUNTIME_FAIL=$failing
  start "fail-$failing"
  unset KEYMOOR_FAKE_RUNTIME_FAIL
  await_line '^scenario=done$' 30
  unanswered=$(grep -E '^resource\.[^.]+\.response=' "$log" | head -3 | tr '\n' '|')
  answers=$(grep -cE '^resource\.[^.]+\.status=500' "$log")
  others=$(grep -E '^resource\.[^.]+\.status=' "$log" | grep -v '=500$' | head -3 | tr '\n' '|')
  all_answered() { [ -z "$unanswered" ] && [ "$answers" -gt 0 ] && [ -z "$others" ]; }
  check "$failing fails: every request is answered, none goes to the network" \
    "$(holds all_answered)" \
    "${unanswered}${others} ($answers answered with 500)"
  broken=$(grep -E '^(breach|handler_failed|unimplemented)=' "$log" | sort -u | head -3 | tr '\n' '|')
  check "$failing fails: the shell kept the runtime's rules" "$(holds [ -z "$broken" ])" "$broken"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
done

# ---------------------------------------------------------------------------------------------
# A runtime that loses request bodies (KEYMOOR_FAKE_RUNTIME_DROP_BODIES): no call runs with
# arguments the page did not send. Each keyed call gets the bare 403 that fails the page's
# fetch, so that its sender goes on through posted texts; standard error says so once.

export KEYMOOR_FAKE_RUNTIME_DROP_BODIES=1
start drop-bodies
unset KEYMOOR_FAKE_RUNTIME_DROP_BODIES
await_line '^scenario=done$' 30
bare_403() {
  [ "$(first "resource.$1.status")" = 403 ] &&
    [ -z "$(first "resource.$1.header.access-control-allow-origin")" ] &&
    [ -z "$(first "resource.$1.body")" ]
}
for call in version title refused; do
  check "a $call call without its body fails the fetch: a bare 403, nothing the page may read" \
    "$(holds bare_403 "$call")" \
    "status $(first "resource.$call.status"), body '$(first "resource.$call.body")'"
done
check "the posted text of the same call is answered" \
  "$(holds grep -q '^execute_script=window.__BRIDGE_INTERNALS__.runCallback(31,' "$log")"
check "standard error tells of the lost body once" \
  "$(holds [ "$(grep -c 'came without its body; the page now posts its messages instead' "$errors")" = 1 ])" \
  "$(head -c 300 "$errors")"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null

# ---------------------------------------------------------------------------------------------
# What befalls the page once it has loaded: the user gets the vault back without a restart of
# the program, and the program still ends as it should.

# close_and_end <run>: the user closes the main window; the program ends with status 0, having
# kept the runtime's rules.
close_and_end() {
  await_window
  [ -n "$window" ] && in_session xdotool windowfocus --sync "$window" key --clearmodifiers alt+F4
  await_exit "$1" 15
  rules_kept "$1"
}
count() { tr -d '\r' <"$log" | grep -cxF -- "$1"; }
raised() { sed -n 's/^process_failed\.raised=//p' "$log" | tr -d '\r' | tr '\n' ' '; }
browsers_made() { [ "$(last environment.created)" = "$1" ] && [ "$(last controller.created)" = "$1" ]; }
no_reload_nor_own_page() {
  [ "$(count 'call=ICoreWebView2::Reload')" = 0 ] && ! grep -q '^navigate_to_string=' "$log"
}
scenario_done() {
  check "$1: the page's scenario, bridge calls and all, runs to its end" \
    "$(holds grep -qx 'scenario=done' "$log")" \
    "last facts: $(tail -n 3 "$log" | cut -c1-120 | tr '\n' '|')"
}

# A process fails once the service has loaded (KEYMOOR_FAKE_RUNTIME_PROCESS_FAILED): the
# page's render process ending loads the service again in the same web view; the browser's, a
# new environment and controller in the same window, which load it; other processes' (a
# frame's, the GPU's, kinds the shell does not know) change nothing. The rest of the page's
# scenario runs once the service is back.
while IFS=';' read -r failure kinds loads browsers meaning; do
  export KEYMOOR_FAKE_RUNTIME_PROCESS_FAILED=$failure
  start "process-$failure"
  unset KEYMOOR_FAKE_RUNTIME_PROCESS_FAILED
  await_line '^scenario=done$' 30
  scenario_done "$meaning"
  check "$meaning: the runtime reported it" "$(holds [ "$(raised)" = "$kinds" ])" "$(raised)"
  check "$meaning: the service is loaded $loads time(s)" \
    "$(holds [ "$(count "navigate=$kService")" = "$loads" ])" "$(count "navigate=$kService")"
  check "$meaning: $browsers environment(s) and controller(s)" "$(holds browsers_made "$browsers")" \
    "environments $(last environment.created), controllers $(last controller.created)"
  check "$meaning: neither a reload nor the window's own page" "$(holds no_reload_nor_own_page)"
  close_and_end "process-$failure"
done <<TABLE
render;1 ;2;1;the page's render process ends
browser;0 ;2;2;the browser process ends
others;3 4 5 6 7 8 9 42 ;1;1;processes other than the page's end
TABLE

# The render process ends after each of three loads within a minute: the third time the window
# shows its own page instead, as a document of no origin, which no navigation rule judges and
# no script of the bridge reaches.
export KEYMOOR_FAKE_RUNTIME_PROCESS_FAILED=render3
start process-render3
unset KEYMOOR_FAKE_RUNTIME_PROCESS_FAILED
await_line '^navigation\.own_page\.completed=1$' 30
check "three crashes: each was reported" "$(holds [ "$(raised)" = "1 1 1 " ])" "$(raised)"
check "three crashes: the service was loaded again after the first two only" \
  "$(holds [ "$(count "navigate=$kService")" = 3 ])" "$(count "navigate=$kService")"
page=$(first navigate_to_string)
check "three crashes: the window's own page says it cannot show the service" \
  "$(case $page in '<!doctype html><html lang="en"><head><meta charset="utf-8"><meta http-equiv="Content-Security-Policy" content="default-src '"'none'"'; style-src '"'unsafe-inline'"'">'*'<h1>Keymoor can'"'"'t show keymoor.example</h1><p>Its page stopped working three times in a minute.</p><a id="try-again" href="https://keymoor.example/">Try again</a>'*) echo 1 ;; *) echo 0 ;; esac)" \
  "${page:0:200}"
own_page_unjudged() {
  [ "$(first navigation.own_page.starting)" = about:blank ] &&
    [ "$(first navigation.own_page.cancelled)" = 0 ]
}
check "three crashes: the navigation rule let the window's own page through" \
  "$(holds own_page_unjudged)"
own_at=$(line_of '^navigate_to_string=')
bridge_after=$(tail -n +"${own_at:-1}" "$log" |
  grep -E '^(execute_script=window\.__BRIDGE_INTERNALS__|document_script=|navigate=)' | head -n 2 | tr '\n' '|')
nothing_follows() { [ -n "$own_at" ] && [ -z "$bridge_after" ]; }
check "three crashes: nothing of the bridge, and no load of the service, follows the own page" \
  "$(holds nothing_follows)" "$bridge_after"
close_and_end process-render3

# The page stops answering (its reports repeat every half second): "Keymoor is not responding"
# shows once, with Reload (the default, Return) and Wait (Alt+W). The fake notes at each report
# whether the dialog shows, and the page answers again three reports after the user chose to
# wait; a reload replaces the page.
dialog_window() { in_session xdotool search --name '^Keymoor$' 2>/dev/null | head -n 1; }
matches() { [[ $1 =~ $2 ]]; }
left_alone() {
  [ "$(count 'call=ICoreWebView2::Reload')" = 0 ] && [ "$(count "navigate=$kService")" = 1 ]
}
reloaded() { [ "$(first reload)" = "$kService" ] && [ "$(first navigation.reload.completed)" = 1 ]; }
while IFS=';' read -r answer key; do
  export KEYMOOR_FAKE_RUNTIME_PROCESS_FAILED=unresponsive
  start "unresponsive-$answer"
  unset KEYMOOR_FAKE_RUNTIME_PROCESS_FAILED
  await_line '^unresponsive\.report=[0-9]+ dialog shows$' 30
  dialog=$(dialog_window)
  check "unresponsive, $answer: \"Keymoor is not responding\" shows" "$(holds [ -n "$dialog" ])" \
    "reports: $(grep -c '^unresponsive.report=' "$log")"
  in_session import -window root "$out/unresponsive-$answer-dialog.png"  # for a person to see
  [ -n "$dialog" ] && in_session xdotool windowfocus --sync "$dialog" key "$key"
  await_line '^scenario=done$' 30
  scenario_done "unresponsive, $answer"
  reports=$(sed -n 's/^unresponsive\.report=[0-9]* //p' "$log" | tr -d '\r' | uniq -c | awk '{ print $1 " " $2 }' | tr '\n' '|')
  case $answer in
    wait)
      # No dialog, then the dialog while the user thinks, then none again for good.
      check "unresponsive, wait: the dialog shows once while the page does not answer" \
        "$(holds matches "$reports" '^1 no\|[0-9]+ dialog\|[0-9]+ no\|$')" "$reports"
      check "unresponsive, wait: the page is left alone" "$(holds left_alone)"
      ;;
    reload)
      check "unresponsive, reload: the page is loaded again" "$(holds reloaded)" \
        "reload '$(first reload)'"
      ;;
  esac
  close_and_end "unresponsive-$answer"
done <<TABLE
wait;alt+w
reload;Return
TABLE

# The service cannot be reached or trusted (KEYMOOR_FAKE_RUNTIME_NAVIGATION_ERROR, a web error
# status and the number of loads that fail with it): the window's own page in place of the
# engine's, which names the service's host and offers the failed address again; that address
# is loaded again by itself after 2 s and then 4 s, or at once when the user presses F5 on the
# own page (KEYMOOR_FAKE_RUNTIME_KEY), and the service comes back.
own_pages() {
  [ "$(grep -c '^navigate_to_string=' "$log")" = "$1" ] &&
    [ "$(count 'navigation.own_page.cancelled=0')" = "$1" ]
}
f5_loads_the_failed_address() {
  [ "$(first key.F5.handled)" = 1 ] && [ "$next_load" = "navigate=$kService" ] &&
    ! grep -q '^key.F5.engine_reload=' "$log"
}
while IFS=';' read -r error key pages loads reason meaning; do
  export KEYMOOR_FAKE_RUNTIME_NAVIGATION_ERROR=$error
  [ -n "$key" ] && export KEYMOOR_FAKE_RUNTIME_KEY=$key
  start "navigation-error-${error%%:*}"
  unset KEYMOOR_FAKE_RUNTIME_NAVIGATION_ERROR KEYMOOR_FAKE_RUNTIME_KEY
  await_line '^scenario=done$' 40
  scenario_done "$meaning"
  check "$meaning: the load failed with status ${error%%:*}" \
    "$(holds [ "$(first navigation.service.failed)" = "${error%%:*}" ])" "$(first navigation.service.failed)"
  page=$(first navigate_to_string)
  check "$meaning: the window's own page names the host, the reason, and offers the address again" \
    "$(case $page in '<!doctype html><html lang="en">'*"<h1>Keymoor can't reach keymoor.example</h1><p>$reason"*'<a id="try-again" href="https://keymoor.example/">Try again</a>'*) echo 1 ;; *) echo 0 ;; esac)" \
    "${page:0:200}"
  check "$meaning: the own page showed after each failed load, unjudged by the navigation rule" \
    "$(holds own_pages "$pages")" \
    "$(grep -c '^navigate_to_string=' "$log") own pages"
  check "$meaning: the failed address was loaded again until the service answered" \
    "$(holds [ "$(count "navigate=$kService")" = "$loads" ])" "$(count "navigate=$kService") loads"
  if [ -n "$key" ]; then
    key_at=$(line_of '^key\.F5\.handled=')
    next_load=$(tail -n +"${key_at:-1}" "$log" | grep -m1 '^navigate=' | tr -d '\r')
    check "$meaning: F5 on the own page loads the failed address, not the own page again" \
      "$(holds f5_loads_the_failed_address)" \
      "handled '$(first key.F5.handled)', then '$next_load'"
  fi
  close_and_end "navigation-error-${error%%:*}"
done <<TABLE
12:2;;2;3;The service did not answer.;the service cannot be reached
2;F5;1;2;The service's certificate is not trusted;the service's certificate is not trusted
TABLE

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed; logs and screenshots in $out"
  exit 1
fi
echo "all checks passed"
