"""Reading and driving an X display through the usual command-line tools.

xprop, xwininfo (x11-utils), xdotool and import (imagemagick) are what a person would use to look
at windows; the helpers here only run them against one display and parse what they print.
"""

from __future__ import annotations

import os
import pathlib
import re
import subprocess
import time

_PROPERTY_LINE = re.compile(r"^(?P<name>[A-Za-z0-9_]+)(\([A-Za-z0-9_]+\))?\s*(=|:)\s*(?P<value>.*)$")


def decode_xprop_string(text: str) -> str:
    """xprop quotes strings and writes bytes outside ASCII as octal escapes."""
    text = text.strip()
    if not (text.startswith('"') and text.endswith('"')):
        raise ValueError(f"not a quoted xprop string: {text!r}")
    out = bytearray()
    body = text[1:-1]
    i = 0
    while i < len(body):
        c = body[i]
        if c == "\\" and i + 1 < len(body):
            octal = re.match(r"[0-7]{3}", body[i + 1:i + 4])
            if octal:
                out.append(int(octal.group(0), 8))
                i += 4
                continue
            out += body[i + 1].encode()
            i += 2
            continue
        out += c.encode()
        i += 1
    return out.decode("utf-8")


class Display:
    """One X display, addressed by its number."""

    def __init__(self, number: int) -> None:
        self.number = number
        self.name = f":{number}"

    # -- running tools ---------------------------------------------------------------------
    def env(self) -> dict[str, str]:
        env = dict(os.environ)
        env["DISPLAY"] = self.name
        return env

    def tool(self, *args: str, check: bool = True, timeout: float = 20) -> str:
        done = subprocess.run(args, env=self.env(), capture_output=True, text=True,
                              errors="replace", timeout=timeout)
        if check and done.returncode != 0:
            raise RuntimeError(f"{' '.join(args)} failed ({done.returncode}): {done.stderr.strip()}")
        return done.stdout

    # -- properties ------------------------------------------------------------------------
    def _properties(self, target: list[str], names: tuple[str, ...]) -> dict[str, str]:
        out = self.tool("xprop", *target, "-notype", *names, check=False)
        found: dict[str, str] = {}
        for line in out.splitlines():
            m = _PROPERTY_LINE.match(line)
            if m and "not found" not in line and "no such atom" not in line:
                found[m.group("name")] = m.group("value").strip()
        return found

    def root_property(self, name: str) -> str | None:
        return self._properties(["-root"], (name,)).get(name)

    def window_property(self, window: int, name: str) -> str | None:
        return self._properties(["-id", str(window)], (name,)).get(name)

    @staticmethod
    def window_list(value: str | None) -> list[int]:
        """A WINDOW-typed property: "window id # 0x200003, 0x60002c"."""
        if not value:
            return []
        return [int(w, 16) for w in re.findall(r"0x[0-9a-fA-F]+", value)]

    @staticmethod
    def cardinals(value: str | None) -> list[int]:
        return [int(v) for v in re.findall(r"-?\d+", value or "")]

    def client_windows(self) -> list[int]:
        """Top-level windows the window manager manages, oldest first."""
        return self.window_list(self.root_property("_NET_CLIENT_LIST"))

    def stacking_order(self) -> list[int]:
        """Managed windows from bottom to top."""
        return self.window_list(self.root_property("_NET_CLIENT_LIST_STACKING"))

    def active_window(self) -> int | None:
        found = self.window_list(self.root_property("_NET_ACTIVE_WINDOW"))
        return found[0] if found and found[0] else None

    def window_pid(self, window: int) -> int | None:
        value = self.cardinals(self.window_property(window, "_NET_WM_PID"))
        return value[0] if value else None

    def window_title(self, window: int) -> str | None:
        value = self.window_property(window, "_NET_WM_NAME")
        return decode_xprop_string(value) if value else None

    def wm_state(self, window: int) -> str | None:
        """'Normal', 'Iconic' or 'Withdrawn' from ICCCM WM_STATE; None when unset."""
        out = self.tool("xprop", "-id", str(window), "WM_STATE", check=False)
        m = re.search(r"window state:\s*(\w+)", out)
        return m.group(1) if m else None

    def net_wm_state(self, window: int) -> list[str]:
        return re.findall(r"_NET_WM_STATE_\w+", self.window_property(window, "_NET_WM_STATE") or "")

    def work_area(self) -> tuple[int, int, int, int]:
        """The first desktop's work area, or the whole screen when no manager published one."""
        area = self.cardinals(self.root_property("_NET_WORKAREA"))
        if len(area) >= 4:
            return area[0], area[1], area[2], area[3]
        return (0, 0) + self.screen_size()

    def screen_size(self) -> tuple[int, int]:
        w, h = self.tool("xdotool", "getdisplaygeometry").split()
        return int(w), int(h)

    # -- geometry --------------------------------------------------------------------------
    def geometry(self, window: int) -> tuple[int, int, int, int]:
        """The window's own area on the screen: absolute x, y, width, height."""
        out = self.tool("xwininfo", "-id", str(window))

        def field(label: str) -> int:
            m = re.search(rf"{label}:\s*(-?\d+)", out)
            if not m:
                raise RuntimeError(f"xwininfo printed no {label!r}: {out}")
            return int(m.group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"),
                field("Width"), field("Height"))

    def frame_extents(self, window: int) -> tuple[int, int, int, int]:
        """left, right, top, bottom of the manager's decoration; zeros without one."""
        values = self.cardinals(self.window_property(window, "_NET_FRAME_EXTENTS"))
        return tuple(values[:4]) if len(values) >= 4 else (0, 0, 0, 0)  # type: ignore[return-value]

    def children(self, window: int) -> list[int]:
        """Every window below `window`, at any depth (xwininfo -tree)."""
        out = self.tool("xwininfo", "-tree", "-id", str(window), check=False)
        return [int(w, 16) for w in re.findall(r"^\s+(0x[0-9a-f]+)", out, re.MULTILINE)]

    def mapped_windows_of(self, pid: int, only_visible: bool = True) -> list[int]:
        args = ["xdotool", "search"] + (["--onlyvisible"] if only_visible else []) + \
               ["--pid", str(pid)]
        return [int(w) for w in self.tool(*args, check=False).split()]

    def is_viewable(self, window: int) -> bool:
        out = self.tool("xwininfo", "-id", str(window), check=False)
        return "Map State: IsViewable" in out

    # -- input -----------------------------------------------------------------------------
    def click(self, x: int, y: int, button: int = 1, repeat: int = 1) -> None:
        # One xdotool run: the server takes the motion and the presses in this order. (--sync
        # would wait forever when the pointer already is at x, y.)
        self.tool("xdotool", "mousemove", str(x), str(y), "click", "--repeat", str(repeat),
                  "--delay", "80", str(button))

    def click_in_window(self, window: int, x: int, y: int, button: int = 1) -> None:
        wx, wy, _, _ = self.geometry(window)
        self.click(wx + x, wy + y, button)

    def move_pointer(self, x: int, y: int) -> None:
        self.tool("xdotool", "mousemove", str(x), str(y))

    def key(self, *keys: str) -> None:
        self.tool("xdotool", "key", "--clearmodifiers", *keys)

    def screenshot(self, path: pathlib.Path, window: int | None = None) -> pathlib.Path:
        path.parent.mkdir(parents=True, exist_ok=True)
        self.tool("import", "-window", "root" if window is None else str(window), str(path))
        return path

    # -- waiting ---------------------------------------------------------------------------
    @staticmethod
    def wait(predicate, timeout: float, what: str, interval: float = 0.1):
        deadline = time.monotonic() + timeout
        while True:
            value = predicate()
            if value:
                return value
            if time.monotonic() >= deadline:
                raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}")
            time.sleep(interval)
