"""The frame every end-to-end case runs in.

Each test gets its own clean world: a temporary folder, an Xvfb display, openbox and trayer when
the group asks for them, the stand-in service, the stand-in default handlers and one run of the
program. Everything is started by this module and stopped by its process id when the test ends,
in reverse order; helper processes that the program spawned (WebKit's web and network processes)
must end on their own once the program has gone, and any that do not are ended by id and reported.

The program is the e2e build of `keymoor` (service origin http://keymoor.test), named by the
environment variable KEYMOOR_E2E_PROGRAM. On a failure the test's folder (program output, launch
log, request log, a screenshot) is kept under KEYMOOR_E2E_ARTIFACTS.
"""

from __future__ import annotations

import os
import pathlib
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from desktop_handlers import DesktopHandlers
from stand_in_service import StandInService
from x11 import Display

WINDOW_TITLE = "Keymoor \N{EM DASH} Password Manager"
CLIENT_SIZE = (1200, 800)
SCREEN = (1600, 1000)
TRAY_HEIGHT = 64  # tall enough that centring on the screen and on the work area differ

# Deadlines are generous: two cores shared with compilers make a start-up take seconds.
START_TIMEOUT = 60.0
STEP_TIMEOUT = 20.0
# After an action whose effect is an absence (nothing launched, nothing opened), the page must
# have lived through this long and this many heartbeats before the absence counts.
QUIET_SECONDS = 1.5
QUIET_BEATS = 3

# Variables of a desktop session that would steer GIO or GTK away from what the tests set up.
_SESSION_VARIABLES = ("XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION",
                      "GNOME_DESKTOP_SESSION_ID", "KDE_FULL_SESSION", "WAYLAND_DISPLAY",
                      "DISPLAY", "BROWSER", "GTK_USE_PORTAL", "GDK_BACKEND", "XDG_DATA_DIRS",
                      "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy",
                      "NO_PROXY", "ftp_proxy", "XAUTHORITY", "SESSION_MANAGER")


# What the engine's sandboxed helpers say when there is no session bus, as in these tests (a
# desktop session has one): the bus proxy finds no bus behind it, and the web process no
# accessibility bus. GLib puts a blank line before each.
_NO_BUS_WARNING = re.compile(
    r"\*\* \((?:process|WebKitWebProcess):\d+\): WARNING \*\*: [0-9:.]+: "
    r"(?:Failed to connect to bus|Can't connect to a11y bus): Could not connect: "
    r"No such file or directory")


def program_lines(stderr: str) -> list[str]:
    """The lines that the program itself wrote to standard error: without the blank lines and
    the complaints of the engine's sandboxed helpers about the missing session bus."""
    return [line for line in stderr.splitlines()
            if line.strip() and not _NO_BUS_WARNING.fullmatch(line)]


def program_path() -> pathlib.Path:
    value = os.environ.get("KEYMOOR_E2E_PROGRAM")
    if not value:
        raise unittest.SkipTest("KEYMOOR_E2E_PROGRAM is not set (run through ctest)")
    path = pathlib.Path(value)
    if not os.access(path, os.X_OK):
        raise AssertionError(f"KEYMOOR_E2E_PROGRAM={path} is not an executable file")
    return path


class Process:
    """A child process that is stopped by its id, with its output in files."""

    def __init__(self, name: str, args: list[str], env: dict[str, str], folder: pathlib.Path,
                 pass_fds: tuple[int, ...] = (), cwd: pathlib.Path | None = None) -> None:
        self.name = name
        self.args = args
        self.stdout_path = folder / f"{name}.out"
        self.stderr_path = folder / f"{name}.err"
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.popen = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=out,
                                          stderr=err, pass_fds=pass_fds, cwd=cwd)
        self.pid = self.popen.pid
        self.started = time.monotonic()

    def running(self) -> bool:
        return self.popen.poll() is None

    def wait(self, timeout: float) -> int:
        try:
            return self.popen.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"{self.name} (pid {self.pid}) still runs after {timeout:.0f} s")

    def stop(self, timeout: float = 10.0) -> None:
        if self.popen.poll() is None:
            self.popen.send_signal(signal.SIGTERM)
            try:
                self.popen.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                self.popen.kill()
                self.popen.wait(timeout=timeout)

    def stderr(self) -> str:
        return self.stderr_path.read_text(errors="replace")


def descendants(pid: int) -> list[int]:
    """Processes whose parent chain leads to pid (read from /proc)."""
    parents: dict[int, int] = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                parents[int(entry)] = int(fields[1])
            except (OSError, IndexError, ValueError):
                continue
    found, frontier = [], [pid]
    while frontier:
        parent = frontier.pop()
        children = [p for p, pp in parents.items() if pp == parent]
        found += children
        frontier += children
    return found


def process_alive(pid: int) -> bool:
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def stop_with_helpers(process: Process, known: list[int] = ()) -> list[str]:
    """Stops a process by its id and waits for the processes it had started to end on their
    own; those that do not are ended by id and returned, described, as leftovers."""
    helpers = sorted(set(known) | set(descendants(process.pid) if process.running() else []))
    process.stop()
    deadline = time.monotonic() + 10
    while any(process_alive(p) for p in helpers) and time.monotonic() < deadline:
        time.sleep(0.1)
    leftovers = []
    for pid in helpers:
        if process_alive(pid):
            leftovers.append(f"{pid} ({process.name}'s child)")
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
    return leftovers


class ProgramRun:
    """One run of the program and what the test can learn about it."""

    def __init__(self, case: "E2ETestCase", process: Process) -> None:
        self.case = case
        self.process = process
        self.pid = process.pid
        self.window: int | None = None
        self.helpers: list[int] = []

    def main_window(self, timeout: float = START_TIMEOUT) -> int:
        """The program's managed top-level window (waits until the manager has it mapped)."""
        if self.window is None:
            display = self.case.display

            def find() -> int | None:
                self.case.assert_running(self)
                for w in display.client_windows():
                    if display.window_pid(w) == self.pid and display.wm_state(w) is not None:
                        return w
                return None
            self.window = display.wait(find, timeout, "the program's main window")
        return self.window

    def tray_icon(self, timeout: float = START_TIMEOUT) -> int:
        """The program's icon window as docked in trayer (waits until it is)."""
        display, trayer = self.case.display, self.case.trayer
        assert trayer is not None, "the group has no tray"

        def docked() -> int | None:
            self.case.assert_running(self)
            mine = set(display.mapped_windows_of(self.pid))
            return next((w for w in display.children(trayer) if w in mine), None)
        return display.wait(docked, timeout, "the program's icon to dock in the tray")

    def popups(self, kind: str) -> list[int]:
        """The program's visible windows of one _NET_WM_WINDOW_TYPE (TOOLTIP, POPUP_MENU)."""
        display = self.case.display
        return [w for w in display.mapped_windows_of(self.pid)
                if f"_NET_WM_WINDOW_TYPE_{kind}" in (display.window_property(
                    w, "_NET_WM_WINDOW_TYPE") or "")]

    def wait_for_popup(self, kind: str, timeout: float = STEP_TIMEOUT) -> int:
        return self.case.display.wait(lambda: next(iter(self.popups(kind)), None), timeout,
                                      f"a {kind.lower().replace('_', ' ')} of the program")

    def open_tray_menu(self, button: int) -> int:
        display = self.case.display
        x, y, w, h = display.geometry(self.tray_icon())
        display.click(x + w // 2, y + h // 2, button)
        return self.wait_for_popup("POPUP_MENU")

    def choose_from_tray_menu(self, position: int, button: int = 1) -> None:
        """Clicks the menu's entry at `position` (0 = first of two equally tall entries)."""
        display = self.case.display
        menu = self.open_tray_menu(button)
        x, y, w, h = display.geometry(menu)
        display.click(x + w // 2, y + h * (1 + 2 * position) // 4)
        display.wait(lambda: not self.popups("POPUP_MENU"), STEP_TIMEOUT,
                     "the tray menu to close")

    def wait_for_exit(self, timeout: float) -> int:
        """The exit status, once the program has ended by itself."""
        self.helpers = descendants(self.pid)
        return self.process.wait(timeout)

    def stop(self) -> None:
        """Ends this run (between sub-cases); its WebKit processes must end with it."""
        leftovers = stop_with_helpers(self.process, self.helpers)
        if leftovers:
            raise AssertionError("processes outlived the program: " + ", ".join(leftovers))


class E2ETestCase(unittest.TestCase):
    """Base of every group. Class attributes choose the desktop the group needs."""

    window_manager = True
    tray = False
    # Whether the stand-in browser loads the addresses it is handed (see desktop_handlers.py).
    browser_loads = False

    # -- world -------------------------------------------------------------------------------
    def setUp(self) -> None:
        self.program = self.program_under_test()
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="keymoor-e2e-"))
        self.processes: list[Process] = []
        self.service: StandInService | None = None
        self.addCleanup(self._tear_down)

        self.display = self._start_display()
        if self.window_manager:
            self._start_window_manager()
        self.trayer: int | None = self._start_tray() if self.tray else None

        self.service = StandInService().start()
        self.handlers = DesktopHandlers(self.folder / "desktop", self.browser_loads).install()

    def program_under_test(self) -> pathlib.Path:
        """The program that start_program() runs; the package tests run an installed copy."""
        return program_path()

    def start(self, name: str, args: list[str], env: dict[str, str] | None = None,
              pass_fds: tuple[int, ...] = (), cwd: pathlib.Path | None = None) -> Process:
        process = Process(name, args, env if env is not None else self.display.env(),
                          self.folder, pass_fds, cwd)
        self.processes.append(process)
        return process

    def _start_display(self) -> Display:
        read_end, write_end = os.pipe()
        try:
            self.start("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp", "-noreset"],
                       env=dict(os.environ), pass_fds=(write_end,))
            os.close(write_end)
            text = b""
            deadline = time.monotonic() + START_TIMEOUT
            while not text.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read_end], [], [], left)[0]:
                    raise AssertionError("Xvfb did not report its display number")
                chunk = os.read(read_end, 64)
                if not chunk:
                    raise AssertionError("Xvfb ended before reporting its display number: "
                                         + self.processes[-1].stderr())
                text += chunk
        finally:
            os.close(read_end)
        return Display(int(text.strip()))

    def _start_helper(self, name: str, args: list[str], ready, what: str,
                      env: dict[str, str] | None = None):
        """Starts a desktop helper and waits until ready() is truthy. A helper that dies while
        starting (seen once from trayer on a loaded machine) is started once more."""
        deaths: list[str] = []
        for _ in range(2):
            process = self.start(name, args, env=env)

            def started():
                value = ready(process)
                if value or process.running():
                    return value
                return "died"
            value = self.display.wait(started, START_TIMEOUT, what)
            if value != "died":
                return value
            deaths.append(f"status {process.popen.returncode}: {process.stderr().strip()}")
        raise AssertionError(f"{name} ended while starting: " + "; ".join(deaths))

    def _start_window_manager(self) -> None:
        home = self.folder / "wm-home"
        home.mkdir()
        env = self.display.env() | {"HOME": str(home), "XDG_CONFIG_HOME": str(home / "config")}
        self._start_helper("openbox", ["openbox", "--sm-disable"],
                           lambda _: self.display.root_property("_NET_SUPPORTING_WM_CHECK"),
                           "openbox to manage the display", env=env)

    def _start_tray(self) -> int:
        display = self.display

        def panel(process: Process) -> int | None:
            for w in display.client_windows():
                if display.window_pid(w) == process.pid:
                    return w
            found = display.tool("xdotool", "search", "--onlyvisible", "--class", "trayer",
                                 check=False).split()
            return int(found[0]) if found else None
        window = self._start_helper(
            "trayer", ["trayer", "--edge", "top", "--align", "right", "--SetDockType", "true",
                       "--SetPartialStrut", "true", "--widthtype", "request",
                       "--height", str(TRAY_HEIGHT), "--transparent", "false",
                       "--tint", "0x404040"],
            panel, "trayer's panel")
        if self.window_manager:
            display.wait(lambda: display.work_area()[1] >= TRAY_HEIGHT, START_TIMEOUT,
                         "the work area to leave room for the panel")
        return window

    def program_env(self, **extra: str) -> dict[str, str]:
        env = {k: v for k, v in os.environ.items() if k not in _SESSION_VARIABLES}
        home = self.folder / "home"
        for sub in ("cache", "state", "runtime"):
            (home / sub).mkdir(parents=True, exist_ok=True)
        (home / "runtime").chmod(0o700)
        env.update({
            "DISPLAY": self.display.name,
            "HOME": str(home),
            "XDG_CACHE_HOME": str(home / "cache"),
            "XDG_STATE_HOME": str(home / "state"),
            "XDG_RUNTIME_DIR": str(home / "runtime"),
            # Made-up host names reach the stand-in service as WebKit's proxy: GLib's libproxy
            # resolver reads these; pinning it keeps a desktop session's own resolver out.
            "http_proxy": self.service.proxy_url,
            "HTTP_PROXY": self.service.proxy_url,
            "https_proxy": self.service.proxy_url,
            "GIO_USE_PROXY_RESOLVER": "libproxy",
            # No session bus and no accessibility bus: nothing may be auto-launched behind us.
            "DBUS_SESSION_BUS_ADDRESS": f"unix:path={home / 'no-session-bus'}",
            "NO_AT_BRIDGE": "1",
            # The file chooser keeps its settings in dconf, which needs the session bus.
            "GSETTINGS_BACKEND": "memory",
            "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "detect_leaks=0"),
        })
        env.update(self.handlers.environment())
        env.update(extra)
        return env

    def start_program(self, root_page: str, env: dict[str, str] | None = None,
                      cwd: pathlib.Path | None = None) -> ProgramRun:
        """Runs the program; its start URL http://keymoor.test/ leads to root_page. cwd is its
        current directory (by default the test's own)."""
        self.service.set_root_page(root_page)
        process = self.start("keymoor", [str(self.program)],
                             env=env if env is not None else self.program_env(), cwd=cwd)
        run = ProgramRun(self, process)
        self.runs.append(run)
        return run

    @property
    def runs(self) -> list[ProgramRun]:
        if not hasattr(self, "_runs"):
            self._runs: list[ProgramRun] = []
        return self._runs

    # -- waiting on the page ------------------------------------------------------------------
    def assert_running(self, run: ProgramRun) -> None:
        if not run.process.running():
            raise AssertionError(f"the program ended with status {run.process.popen.returncode}:"
                                 f"\n{run.process.stderr()}")

    def wait_until_hooked(self, run: ProgramRun, page_tag: str | None = None):
        """Waits until the top page has loaded and the program's link hook is in it."""
        match = {"top": "true"} | ({"tag": page_tag} if page_tag else {})

        def hooked(log):
            self.assert_running(run)
            return next((r for r in log if r.event == "hooked" and r.at > run.process.started
                         and all(r.query.get(k) == v for k, v in match.items())), None)
        return self.service.wait_for(hooked, START_TIMEOUT, "the page to load and be hooked")

    def click_page(self, run: ProgramRun, x: int | None = None, y: int | None = None,
                   button: int = 1) -> float:
        """A real pointer click into the page (window coordinates); returns the time before it."""
        window = run.main_window()
        before = time.monotonic()
        self.display.click_in_window(window, CLIENT_SIZE[0] // 2 if x is None else x,
                                     CLIENT_SIZE[1] // 2 if y is None else y, button)
        return before

    def wait_quiet(self, run: ProgramRun, doc: str, since: float) -> None:
        """Lets the page live a while after `since`, proving the same document still runs."""
        def beats(log):
            self.assert_running(run)
            found = [r for r in log if r.event == "beat" and r.query.get("doc") == doc
                     and r.at > since]
            return len(found) >= QUIET_BEATS and time.monotonic() - since >= QUIET_SECONDS
        self.service.wait_for(beats, STEP_TIMEOUT,
                              f"{QUIET_BEATS} heartbeats of the same page (document {doc})")

    def assert_page_stays(self, run: ProgramRun, doc: str, since: float) -> None:
        self.wait_quiet(run, doc, since)
        loads = [r for r in self.service.reports("load", top="true") if r.at > since]
        self.assertEqual([], [r.query.get("href") for r in loads],
                         "the window loaded another page")

    def assert_no_request_to(self, host: str) -> None:
        self.assertEqual([], [r.url for r in self.service.requests() if r.host == host],
                         f"the window fetched from {host}")

    def read_text(self, window: int, name: str, top_rows: int | None = None) -> list[str]:
        """The lines of text a window shows (in its top `top_rows` pixel rows, if given), read by
        OCR from a screenshot of it."""
        shot = self.display.screenshot(self.folder / f"{name}.png", window)
        big = self.folder / f"{name}-x4.png"
        crop = ["-crop", f"{self.display.geometry(window)[2]}x{top_rows}+0+0", "+repage"] \
            if top_rows is not None else []
        subprocess.run(["convert", str(shot), *crop, "-scale", "400%", "-colorspace", "Gray",
                        "-normalize", str(big)], check=True, capture_output=True, timeout=60)
        done = subprocess.run(["tesseract", str(big), "-", "--psm", "6"], capture_output=True,
                              text=True, timeout=60, env=dict(os.environ, OMP_THREAD_LIMIT="1"))
        if done.returncode != 0:
            raise AssertionError(f"tesseract failed: {done.stderr}")
        return [line.strip() for line in done.stdout.splitlines() if line.strip()]

    def assert_shows_text(self, window: int, name: str, expected: list[str]) -> None:
        """The window comes to show exactly these lines (read again while it is still being
        drawn, which on a busy machine can trail its mapping)."""
        deadline = time.monotonic() + STEP_TIMEOUT
        while True:
            lines = self.read_text(window, name)
            if lines == expected or time.monotonic() >= deadline:
                break
            time.sleep(0.3)
        self.assertEqual(expected, lines)

    def launched(self) -> list[tuple[str, list[str]]]:
        return [(entry["handler"], entry["argv"]) for entry in self.handlers.launches()]

    # -- tear-down ---------------------------------------------------------------------------
    def _failed(self) -> bool:
        outcome = getattr(self, "_outcome", None)
        result = getattr(outcome, "result", None)
        if result is not None:
            bad = list(getattr(result, "failures", [])) + list(getattr(result, "errors", []))
            # A failed sub-test is recorded under its own object, which names this test.
            if any(test is self or getattr(test, "test_case", None) is self for test, _ in bad):
                return True
        return not getattr(outcome, "success", True)

    def _tear_down(self) -> None:
        failed = self._failed()
        try:
            if failed:
                self._save_failure_evidence()
            self._stop_processes()
        finally:
            if self.service is not None:
                self.service.stop()
            self._keep_or_remove_folder(failed)

    def _stop_processes(self) -> None:
        leftovers: list[str] = []
        for process in reversed(self.processes):
            known = [p for run in self.runs if run.process is process for p in run.helpers]
            leftovers += stop_with_helpers(process, known)
        if leftovers:
            raise AssertionError("processes outlived their parent: " + ", ".join(leftovers))

    def _save_failure_evidence(self) -> None:
        try:
            self.display.screenshot(self.folder / "screen-at-failure.png")
        except Exception as error:  # noqa: BLE001 - evidence is best effort
            (self.folder / "screen-at-failure.txt").write_text(str(error))
        if self.service is None:
            return
        lines = [f"{r.at:.3f} {r.method} {r.url}" for r in self.service.requests()]
        (self.folder / "requests.log").write_text("\n".join(lines) + "\n")

    def _keep_or_remove_folder(self, failed: bool) -> None:
        target = os.environ.get("KEYMOOR_E2E_ARTIFACTS")
        if failed:
            for process in self.processes:
                if process.name == "keymoor" and process.stderr().strip():
                    print(f"\n--- standard error of the program (pid {process.pid}) ---\n"
                          f"{process.stderr()[-4000:]}")
        if failed and target:
            destination = pathlib.Path(target) / self.id()
            shutil.rmtree(destination, ignore_errors=True)
            shutil.copytree(self.folder, destination,
                            ignore=shutil.ignore_patterns("runtime", "cache", "state"),
                            symlinks=True, ignore_dangling_symlinks=True)
            print(f"\nevidence of {self.id()} kept in {destination}")
        shutil.rmtree(self.folder, ignore_errors=True)
