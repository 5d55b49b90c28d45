#!/usr/bin/env bash
# Fails when a file outside src/platform/ includes an operating-system or toolkit header.
set -euo pipefail
src=${1:?usage: check_platform_headers.sh <src dir>}
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]((windows|winuser|winbase|shellapi|shlobj|shobjidl|objbase|combaseapi|wrl|webview2|WebView2|unknwn|dwmapi|shellscalingapi|commctrl)(\.h)?|(gtk|gdk|glib|gio|gobject|webkit2|webkit|jsc|libsoup|soup|X11|wayland|cairo|pango|gdk-pixbuf|dbus|libayatana-appindicator)/[^>"]*|(unistd|fcntl|dlfcn|pthread|signal|termios)\.h|sys/[^>"]*)[>"]'
hits=$(grep -rnE "$pattern" "$src" --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' \
        --exclude-dir=platform || true)
if [ -n "$hits" ]; then
  echo "operating-system or toolkit headers outside src/platform:" >&2
  echo "$hits" >&2
  exit 1
fi
echo "no operating-system or toolkit header outside src/platform"
