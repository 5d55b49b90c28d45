#!/usr/bin/env bash
# Checks the layout of src/, one line per broken rule:
#  - nothing outside src/platform/ includes an operating-system or toolkit header;
#  - includes point down only, through the rooms from the bottom up:
#      support < platform < bridge < app < plugins, window, tray < main
#    (rooms of one rank may include each other);
#  - a back end (src/platform/<name>/) is included only by itself and by start-up (src/main/);
#  - a back end's files sit in its rooms, which carry the same names in every back end:
#      loop, window, web_view, tray, menus, icons, system, resources
#    with only the shell object, its entry point and the build file at its top.
set -uo pipefail
src=${1:?usage: check_layout.sh <src dir>}
status=0

pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]((windows|winuser|winbase|shellapi|shlobj|shobjidl|objbase|combaseapi|wrl|webview2|WebView2|unknwn|dwmapi|shellscalingapi|commctrl)(\.h)?|(gtk|gdk|glib|gio|gobject|webkit2|webkit|jsc|libsoup|soup|X11|wayland|cairo|pango|gdk-pixbuf|dbus|libayatana-appindicator)/[^>"]*|(unistd|fcntl|dlfcn|pthread|signal|termios)\.h|sys/[^>"]*)[>"]'
hits=$(grep -rnE "$pattern" "$src" --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' \
        --exclude-dir=platform || true)
if [ -n "$hits" ]; then
  while IFS= read -r hit; do
    path=${hit%%:*}
    echo "src/${path#"$src"/}: operating-system or toolkit header outside src/platform: ${hit#*:*:}" >&2
  done <<< "$hits"
  status=1
fi

backend_rooms='loop window web_view tray menus icons system resources'
while IFS= read -r file; do
  rel=${file#"$src"/platform/}
  backend=${rel%%/*}
  inner=${rel#*/}
  case $inner in
    */*)
      room=${inner%%/*}
      [[ " $backend_rooms " == *" $room "* ]] && continue
      echo "src/platform/$rel: $room/ is not a room of a back end ($backend_rooms)" >&2
      ;;
    CMakeLists.txt | *_shell.h | *_shell.cpp | entry.cpp) continue ;;
    *) echo "src/platform/$rel: belongs in one of the back end's rooms ($backend_rooms)" >&2 ;;
  esac
  status=1
done < <(find "$src/platform" -mindepth 2 -type f | sort)

rank() {
  case $1 in
    support) echo 0 ;;
    platform) echo 1 ;;
    bridge) echo 2 ;;
    app) echo 3 ;;
    plugins | window | tray) echo 4 ;;
    main) echo 5 ;;
    *) echo -1 ;;
  esac
}
order='support < platform < bridge < app < plugins, window, tray < main'

while IFS= read -r file; do
  rel=${file#"$src"/}
  room=${rel%%/*}
  from=$(rank "$room")
  if [ "$from" -lt 0 ]; then
    echo "src/$rel: is in no room of the layout ($order)" >&2
    status=1
    continue
  fi
  while IFS= read -r target; do
    [ -n "$target" ] || continue
    to_room=${target%%/*}
    to=$(rank "$to_room")
    [ "$to" -ge 0 ] || continue  # not a file of src/ (a generated or third-party header)
    if [ "$to" -gt "$from" ]; then
      echo "src/$rel: includes \"$target\": $room may not include from $to_room, a room above it ($order)" >&2
      status=1
    fi
    if [[ $target == platform/*/* ]]; then
      backend=${target#platform/}
      backend=${backend%%/*}
      if [[ $rel != platform/$backend/* && $room != main ]]; then
        echo "src/$rel: includes \"$target\": only the back end itself and start-up may include the $backend back end" >&2
        status=1
      fi
    fi
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' "$file")
done < <(find "$src" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) | sort)

if [ "$status" -eq 0 ]; then
  echo "layout kept: no OS or toolkit header outside src/platform, no include pointing upwards," \
       "every back-end file in a room"
fi
exit "$status"
