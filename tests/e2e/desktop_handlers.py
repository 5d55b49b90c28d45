"""Stand-in default handlers, registered the way a Linux desktop registers them.

A temporary XDG_DATA_HOME holds applications/*.desktop files whose Exec line runs a recorder, and
a temporary XDG_CONFIG_HOME holds mimeapps.list making them the defaults; GIO (and so the
program's external opener) finds them exactly as it finds a real browser or mail program. The
recorder appends one JSON line per launch: which handler and its argv. A stand-in
"google-chrome" sits first on PATH for launches of a named program. Where a test needs the
load itself to reach a server, as a real browser's would, the stand-in browser also fetches the
http address it was given (once, straight from the host it names, never through a proxy).

Handlers that must never run (a custom scheme, data:, blob:, local files) are registered too, so
that a launch of them would be recorded instead of silently finding no handler.
"""

from __future__ import annotations

import json
import os
import pathlib
import sys
import time

# handler name -> MIME types it is the default for
HANDLERS: dict[str, tuple[str, ...]] = {
    "browser": ("x-scheme-handler/http", "x-scheme-handler/https", "text/html"),
    "mail": ("x-scheme-handler/mailto",),
    "phone": ("x-scheme-handler/tel",),
    "custom": ("x-scheme-handler/kmtest",),
    "data": ("x-scheme-handler/data", "x-scheme-handler/blob"),
    "files": ("text/plain", "inode/directory", "application/octet-stream",
              "x-scheme-handler/file"),
}

RECORDER = """#!{python}
import json, sys, time
with open({log!r}, "a", encoding="utf-8") as log:
    log.write(json.dumps({{"handler": sys.argv[1], "argv": sys.argv[2:], "at": time.time()}}) + "\\n")
"""

LOADER = """
if sys.argv[1] == "browser" and len(sys.argv) == 3 and sys.argv[2].startswith("http://"):
    import urllib.request
    try:
        urllib.request.build_opener(urllib.request.ProxyHandler({})).open(sys.argv[2], timeout=30)
    except OSError:
        pass  # a load that fails is missed by whoever waits for it
"""


class DesktopHandlers:
    def __init__(self, root: pathlib.Path, browser_loads: bool = False) -> None:
        self.root = root
        self.browser_loads = browser_loads
        self.data_home = root / "data"
        self.config_home = root / "config"
        self.bin_dir = root / "bin"
        self.log = root / "launches.jsonl"

    def install(self) -> "DesktopHandlers":
        apps = self.data_home / "applications"
        for d in (apps, self.config_home, self.bin_dir):
            d.mkdir(parents=True, exist_ok=True)
        recorder = self.bin_dir / "record-launch"
        recorder.write_text(RECORDER.format(python=sys.executable, log=str(self.log))
                            + (LOADER if self.browser_loads else ""))
        recorder.chmod(0o755)
        chrome = self.bin_dir / "google-chrome"
        chrome.write_text(f'#!/bin/sh\nexec "{recorder}" google-chrome "$@"\n')
        chrome.chmod(0o755)

        defaults = []
        for name, types in HANDLERS.items():
            desktop_id = f"keymoor-e2e-{name}.desktop"
            (apps / desktop_id).write_text(
                "[Desktop Entry]\nType=Application\n"
                f"Name=Keymoor e2e {name}\n"
                f"Exec={recorder} {name} %u\n"
                f"MimeType={';'.join(types)};\n"
                "NoDisplay=true\nTerminal=false\n")
            defaults += [f"{t}={desktop_id}" for t in types]
        (self.config_home / "mimeapps.list").write_text(
            "[Default Applications]\n" + "".join(f"{d}\n" for d in defaults)
            + "\n[Added Associations]\n" + "".join(f"{d};\n" for d in defaults))
        return self

    def forget(self) -> None:
        """Starts a new launch log (between sub-cases of one test)."""
        self.log.unlink(missing_ok=True)

    def launches(self) -> list[dict]:
        try:
            text = self.log.read_text(encoding="utf-8")
        except FileNotFoundError:
            return []
        return [json.loads(line) for line in text.splitlines() if line.strip()]

    def wait_for_launches(self, count: int, timeout: float) -> list[dict]:
        deadline = time.monotonic() + timeout
        while True:
            found = self.launches()
            if len(found) >= count:
                return found
            if time.monotonic() >= deadline:
                raise AssertionError(
                    f"timed out after {timeout:.0f} s waiting for {count} launch(es); got {found}")
            time.sleep(0.05)

    def environment(self) -> dict[str, str]:
        """The variables that make a launched process find these handlers."""
        return {
            "XDG_DATA_HOME": str(self.data_home),
            "XDG_CONFIG_HOME": str(self.config_home),
            "PATH": f"{self.bin_dir}{os.pathsep}{os.environ.get('PATH', '/usr/bin:/bin')}",
        }
