"""What the package tests share: the build they install, what an installation must hold, and a
case that runs an installed copy of the program in the end-to-end harness (tests/e2e).

The build is the end-to-end build of the program (service origin http://keymoor.test), named by
KEYMOOR_PACKAGE_BUILD, so that the installed program reaches the stand-in service as the
end-to-end tests' program does.
"""

from __future__ import annotations

import configparser
import os
import pathlib
import struct
import subprocess
import unittest
import urllib.parse

from bridge_probe import BridgeTestCase
from harness import STEP_TIMEOUT, ProgramRun

ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
BUNDLE_TYPE = "plugin:app|bundle_type"
VERSION = "plugin:app|version"
FOREIGN = "http://foreign.test/landing?from=installed"


def setting(name: str) -> str:
    value = os.environ.get(name)
    if not value:
        raise unittest.SkipTest(f"{name} is not set (run through ctest)")
    return value


def identifier() -> str:
    return setting("KEYMOOR_E2E_IDENTIFIER")


def installed_files(libdir: str) -> set[str]:
    """Every file an installation holds, relative to its prefix."""
    app = identifier()
    files = {
        "bin/keymoor",
        f"{libdir}/keymoor/web-extensions/libkeymoor_web_extension.so",
        f"share/applications/{app}.desktop",
        f"share/metainfo/{app}.metainfo.xml",
        "share/man/man1/keymoor.1.gz",
        "share/doc/keymoor/copyright",
        "share/doc/keymoor/changelog.gz",
    }
    files |= {f"share/icons/hicolor/{n}x{n}/apps/{app}.png" for n in ICON_SIZES}
    return files


def run_tool(args: list[str], timeout: float = 120, **kwargs) -> subprocess.CompletedProcess:
    """Runs a tool to its end; a failure names the command and shows its output."""
    done = subprocess.run(args, capture_output=True, text=True, timeout=timeout, **kwargs)
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(args)} ended with status {done.returncode}:\n"
                             f"{done.stdout[-3000:]}{done.stderr[-3000:]}")
    return done


def png_header(path: pathlib.Path) -> tuple[int, int, int, int]:
    """Width, height, bit depth and colour type from a PNG file's header chunk."""
    data = path.read_bytes()[:29]
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise AssertionError(f"{path} is not a PNG image")
    width, height, depth, colour = struct.unpack(">IIBB", data[16:26])
    return width, height, depth, colour


def desktop_entry(path: pathlib.Path) -> dict[str, str]:
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str  # keys are case-sensitive
    parser.read(path, encoding="utf-8")
    return dict(parser["Desktop Entry"])


class InstallationChecks:
    """Checks of an installation under `root` whose files (relative to root) are `found`; mixed
    into a test case."""

    def check_installation(self, root: pathlib.Path, found: set[str], libdir: str) -> None:
        self.assertEqual(sorted(installed_files(libdir)), sorted(found))
        program = root / "bin/keymoor"
        extension = root / libdir / "keymoor/web-extensions/libkeymoor_web_extension.so"
        self.assertEqual(0o755, program.stat().st_mode & 0o7777)
        self.assertEqual(0o644, extension.stat().st_mode & 0o7777)

        app = identifier()
        for size in ICON_SIZES:
            with self.subTest(icon=size):
                icon = root / f"share/icons/hicolor/{size}x{size}/apps/{app}.png"
                # 8-bit RGBA (colour type 6) at the size its folder names.
                self.assertEqual((size, size, 8, 6), png_header(icon))

        entry_path = root / f"share/applications/{app}.desktop"
        run_tool(["desktop-file-validate", str(entry_path)])
        entry = desktop_entry(entry_path)
        self.assertEqual({"Type": "Application", "Name": "Keymoor", "Exec": "keymoor",
                          "Icon": app, "Terminal": "false", "Categories": "Utility;Security;"},
                         {k: entry.get(k) for k in ("Type", "Name", "Exec", "Icon", "Terminal",
                                                    "Categories")})
        run_tool(["appstreamcli", "validate", "--no-net",
                  str(root / f"share/metainfo/{app}.metainfo.xml")])


class InstalledProgramCase(BridgeTestCase):
    """Runs the copy of the program that the subclass installed (installed_program)."""

    installed_program: pathlib.Path

    def program_under_test(self) -> pathlib.Path:
        return self.installed_program

    def check_bridge(self, bundle_type: str | None) -> ProgramRun:
        """Starts the program on a page of the service, which asks the bridge for the package
        kind and the version; returns the run, its window up."""
        steps = [{"id": "bundle_type", "kind": "invoke", "cmd": BUNDLE_TYPE},
                 {"id": "version", "kind": "invoke", "cmd": VERSION}]
        probe = self.open_probe("bridge_probe.html", steps)
        results = probe.wait_done()
        self.assertEqual({"outcome": "ok", "value": bundle_type}, results["bundle_type"])
        self.assertEqual({"outcome": "ok", "value": "1.0.6"}, results["version"])
        return probe.run

    def check_window_class(self, run: ProgramRun, entry_path: pathlib.Path) -> None:
        """The desktop matches the running window to the entry by StartupWMClass."""
        text = self.display.tool("xprop", "-id", str(run.main_window()), "WM_CLASS")
        # WM_CLASS(STRING) = "instance", "class"
        names = [part.strip().strip('"') for part in text.split("=", 1)[1].split(",")]
        self.assertEqual(["keymoor", "Keymoor"], names)
        self.assertEqual(names[1], desktop_entry(entry_path)["StartupWMClass"])

    def check_foreign_link_leaves(self) -> None:
        """Only the web-process extension keeps a foreign page out of the window, so this
        proves that the installed program found and loaded it."""
        run = self.start_program("link.html?href=" + urllib.parse.quote(FOREIGN, safe=""))
        doc = self.wait_until_hooked(run).query["doc"]
        since = self.click_page(run)
        self.handlers.wait_for_launches(1, STEP_TIMEOUT)
        self.assert_page_stays(run, doc, since)
        self.assertEqual([("browser", [FOREIGN])], self.launched())
        self.assert_no_request_to("foreign.test")
        run.stop()
