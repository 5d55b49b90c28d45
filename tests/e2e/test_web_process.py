"""The web process runs in the engine's sandbox, and the navigation socket still reaches it.

Checked from outside: the program's web process lives in mount, network, process-id and host-name
namespaces other than the program's, under a seccomp filter. The socket over which it asks for
navigation verdicts sits in a private folder that goes with the program (and that the next run
removes when the program was killed); connections that do not show the token, or come in crowds,
cost the program nothing lasting and do not stop it judging.
When the sandbox cannot start, the program ends with status 101 and one line saying why (after
bubblewrap's own), before any page is loaded.
"""

import os
import pathlib
import socket
import stat
import struct
import sys
import time
import unittest
import urllib.parse

from harness import START_TIMEOUT, STEP_TIMEOUT, E2ETestCase, ProgramRun, descendants

EXIT_TIMEOUT = 30.0
FOREIGN = "http://foreign.test/landing?from=web-process"
LAUNCHER = pathlib.Path(__file__).resolve().parent / "no_namespaces.py"
SANDBOX_FAILED = "Failed to setup app: the web process sandbox cannot start: "
# Learnt from the engine as its first web process starts.
SANDBOX_LOST = "running the application failed: the web process sandbox cannot start: "
# The program's limits (src/platform/linux/web_view/navigation_channel.h, navigation_wire.h).
MAX_CONNECTIONS = 64
TOKEN_BYTES = 64  # 32 random bytes in hex


def q(value: str) -> str:
    return urllib.parse.quote(value, safe="")


def web_processes(pid: int) -> list[int]:
    found = []
    for child in descendants(pid):
        try:
            argv0 = pathlib.Path(f"/proc/{child}/cmdline").read_bytes().split(b"\0")[0]
        except OSError:
            continue
        if os.path.basename(argv0) == b"WebKitWebProcess":
            found.append(child)
    return found


def namespace(pid: int, kind: str) -> str:
    return os.readlink(f"/proc/{pid}/ns/{kind}")


def status_fields(pid: int, *names: str) -> dict[str, str]:
    lines = pathlib.Path(f"/proc/{pid}/status").read_text().splitlines()
    fields = dict(line.split(":\t", 1) for line in lines if ":\t" in line)
    return {name: fields[name].strip() for name in names}


def resident_kib(pid: int) -> int:
    return int(status_fields(pid, "VmRSS")["VmRSS"].split()[0])


def settled_resident_kib(pid: int) -> int:
    """The UI process's resident memory once it has stopped growing: for seconds after the
    page has loaded the engine still takes in some 10 MiB."""
    last = resident_kib(pid)
    deadline = time.monotonic() + STEP_TIMEOUT
    while time.monotonic() < deadline:
        time.sleep(1.0)
        now = resident_kib(pid)
        if abs(now - last) < 256:
            return now
        last = now
    return last


def open_sockets(pid: int) -> int:
    count = 0
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            count += os.readlink(f"/proc/{pid}/fd/{fd}").startswith("socket:")
        except OSError:
            continue
    return count


def frame(payload: bytes) -> bytes:
    return struct.pack("=I", len(payload)) + payload


def closed_by_peer(connection: socket.socket, timeout: float) -> bool:
    """True once the program has closed its end (no verdict byte ever comes before that)."""
    connection.settimeout(timeout)
    try:
        return connection.recv(1) == b""
    except ConnectionResetError:
        return True
    except TimeoutError:
        return False


class WebProcessSandbox(E2ETestCase):
    tray = True  # "Quit" ends the program the way a user does, so that it can tidy up

    def socket_folders(self, env: dict[str, str], base: str) -> list[pathlib.Path]:
        return sorted(pathlib.Path(env[base]).glob("keymoor-navigation-*"))

    def start_and_find_socket(self, env: dict[str, str], base: str):
        """Starts the program and finds its socket's folder: the one that was not there."""
        before = set(self.socket_folders(env, base))
        run = self.start_program(f"link.html?href={q(FOREIGN)}", env=env)
        hooked = self.wait_until_hooked(run)
        folders = [f for f in self.socket_folders(env, base) if f not in before]
        self.assertEqual(1, len(folders), folders)
        return run, hooked, folders[0]

    def assert_foreign_link_judged(self, run: ProgramRun, doc: str) -> None:
        """A click on the page's foreign link reaches the stand-in browser and the page stays:
        the web process asked over the socket, and the program answered."""
        since = self.click_page(run)
        self.handlers.wait_for_launches(1, STEP_TIMEOUT)
        self.assert_page_stays(run, doc, since)
        self.assertEqual([("browser", [FOREIGN])], self.launched())
        self.assert_no_request_to("foreign.test")

    def quit(self, run: ProgramRun) -> None:
        run.choose_from_tray_menu(1)
        self.assertEqual(0, run.wait_for_exit(EXIT_TIMEOUT), run.process.stderr())

    def test_the_web_process_runs_in_namespaces_of_its_own(self):
        env = self.program_env()
        run, hooked, folder = self.start_and_find_socket(env, "XDG_RUNTIME_DIR")
        processes = web_processes(run.pid)
        self.assertTrue(processes, "no WebKitWebProcess under the program")
        print(f"\nweb processes under the program: {len(processes)}")
        for pid in processes:
            with self.subTest(web_process=pid):
                # Under X11 the engine does not unshare System V IPC for the web process
                # (only for its bus proxy), so that namespace is not compared.
                kinds = ("mnt", "net", "pid", "uts")
                self.assertEqual([], [k for k in kinds
                                      if namespace(pid, k) == namespace(run.pid, k)],
                                 "namespaces shared with the program")
                self.assertEqual({"NoNewPrivs": "1", "Seccomp": "2"},
                                 status_fields(pid, "NoNewPrivs", "Seccomp"))
        # The socket's folder: private to the user, in the runtime folder, gone after the run.
        self.assertEqual(0o700, stat.S_IMODE(folder.stat().st_mode))
        self.assertEqual(["socket"], sorted(os.listdir(folder)))
        self.assertTrue(stat.S_ISSOCK((folder / "socket").stat().st_mode))
        self.assert_foreign_link_judged(run, hooked.query["doc"])
        self.quit(run)
        self.assertEqual([], self.socket_folders(env, "XDG_RUNTIME_DIR"))

    def test_without_a_runtime_folder_the_socket_lives_in_the_temporary_folder(self):
        temporary = self.folder / "tmp"
        temporary.mkdir()
        env = self.program_env(TMPDIR=str(temporary))
        del env["XDG_RUNTIME_DIR"]
        run, hooked, folder = self.start_and_find_socket(env, "TMPDIR")
        self.assertEqual(0o700, stat.S_IMODE(folder.stat().st_mode))
        self.assert_foreign_link_judged(run, hooked.query["doc"])
        self.quit(run)
        self.assertEqual([], self.socket_folders(env, "TMPDIR"))

    def test_folders_of_killed_runs_are_removed_and_others_kept(self):
        env = self.program_env()
        runtime = pathlib.Path(env["XDG_RUNTIME_DIR"])
        long_ago = time.time() - 3600
        live = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(live.close)

        def plant(name: str, *, listening: bool = False, age: float | None = long_ago,
                  with_socket: bool = True) -> pathlib.Path:
            folder = runtime / name
            folder.mkdir(mode=0o700)
            if with_socket:
                path = folder / "socket"
                holder = live if listening else socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                holder.bind(str(path))
                if listening:
                    holder.listen(1)
                else:
                    holder.close()  # the file stays, nobody listens
                if age is not None:
                    os.utime(path, (age, age))
            return folder

        killed = plant("keymoor-navigation-KILLED")
        kept = [plant("keymoor-navigation-ALIVE1", listening=True),
                plant("keymoor-navigation-YOUNG1", age=None),  # its run may be starting
                plant("keymoor-navigation-EMPTY1", with_socket=False),  # so may this one's
                plant("another-program-OLDSOCK")]
        contents = {f.name: sorted(os.listdir(f)) for f in kept}
        run, _, own = self.start_and_find_socket(env, "XDG_RUNTIME_DIR")
        self.assertFalse(killed.exists())
        self.assertEqual(contents, {f.name: sorted(os.listdir(f)) for f in kept})
        self.assertEqual(sorted([own.name] + [f.name for f in kept[:3]]),
                         sorted(f.name for f in self.socket_folders(env, "XDG_RUNTIME_DIR")))

    def test_bad_and_crowding_connections_cost_nothing_and_judging_goes_on(self):
        env = self.program_env()
        run, hooked, folder = self.start_and_find_socket(env, "XDG_RUNTIME_DIR")
        path = str(folder / "socket")
        authenticated = len(web_processes(run.pid))
        resident_before = settled_resident_kib(run.pid)
        sockets_before = open_sockets(run.pid)

        def connect() -> socket.socket:
            connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            connection.connect(path)
            self.addCleanup(connection.close)
            return connection

        # Each is closed by the program without an answer; none makes it read more than a
        # token's frame, so the megabytes behind the long lengths are never taken in.
        junk = b"\xa5" * (16 << 20)
        bad_first_frames = [
            ("a length of 32 MiB", struct.pack("=I", 32 << 20) + junk),
            ("one byte longer than the token", frame(b"t" * (TOKEN_BYTES + 1)) + junk),
            ("a wrong token", frame(b"0" * TOKEN_BYTES)),
            ("a question without the token",
             frame(struct.pack("=Q", 1) + FOREIGN.encode()) + junk),
        ]
        for name, sent in bad_first_frames:
            with self.subTest(name):
                connection = connect()
                try:
                    connection.sendall(sent)
                except (BrokenPipeError, ConnectionResetError):
                    pass  # closed before all of it was sent: what is wanted
                self.assertTrue(closed_by_peer(connection, STEP_TIMEOUT),
                                "the program kept the connection open")

        # A crowd of idle connections: the oldest are replaced by newer ones, never the web
        # processes' own, and the program never holds more than the cap.
        crowd = [connect() for _ in range(MAX_CONNECTIONS + 16)]
        replaced = len(crowd) - (MAX_CONNECTIONS - authenticated)
        self.assertTrue(all(closed_by_peer(c, STEP_TIMEOUT) for c in crowd[:replaced]),
                        "the oldest idle connections were not closed")
        self.assertFalse(any(closed_by_peer(c, 0.05) for c in crowd[replaced:]),
                         "newer idle connections were closed")
        sockets_crowded = open_sockets(run.pid)
        self.assertLessEqual(sockets_crowded - sockets_before, MAX_CONNECTIONS - authenticated)

        growth = resident_kib(run.pid) - resident_before
        print(f"\nUI process: {growth} KiB more resident after {len(bad_first_frames)} bad and "
              f"{len(crowd)} idle connections; sockets {sockets_before} -> {sockets_crowded}")
        # Far below even one long frame taken in (16 MiB were offered behind each length).
        self.assertLess(growth, 2 << 10)

        self.assert_foreign_link_judged(run, hooked.query["doc"])
        for connection in crowd:
            connection.close()
        self.quit(run)


class SandboxCannotStart(E2ETestCase):
    window_manager = False

    def start_with(self, env: dict[str, str], launcher: list[str] = ()) -> ProgramRun:
        self.service.set_root_page(f"link.html?href={q(FOREIGN)}")
        process = self.start("keymoor", [*launcher, str(self.program)], env=env)
        run = ProgramRun(self, process)
        self.runs.append(run)
        return run

    def test_the_program_ends_with_status_101_and_says_why(self):
        blocker = self.folder / "not-a-folder"
        blocker.write_text("a file where the data folder's parent should be\n")
        identifier = os.environ.get("KEYMOOR_E2E_IDENTIFIER")
        if not identifier:
            raise unittest.SkipTest("KEYMOOR_E2E_IDENTIFIER is not set (run through ctest)")
        # Each line of standard error starts as given: bubblewrap's own reason, then the
        # program's line with the engine's words.
        proxy_failed = SANDBOX_LOST + "Failed to fully launch dbus-proxy: Child process exited with code 1"
        cases = [
            ("the engine told to go without it",
             {"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS": "1"}, [],
             [SANDBOX_FAILED + "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS is set, and pages are "
              "shown only inside the sandbox"]),
            ("even set to nothing", {"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS": ""}, [],
             [SANDBOX_FAILED + "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS is set, and pages are "
              "shown only inside the sandbox"]),
            # As in a container whose seccomp profile forbids new namespaces.
            ("no namespaces allowed", {}, [sys.executable, str(LAUNCHER)],
             ["bwrap: Creating new namespace failed: Operation not permitted", proxy_failed]),
            # The engine shows its bus proxy the folder of the bus's socket.
            ("a session bus in a folder that is not there",
             {"DBUS_SESSION_BUS_ADDRESS": f"unix:path={self.folder}/gone/bus"}, [],
             [f"bwrap: Can't find source path {self.folder}/gone: No such file or directory",
              proxy_failed]),
            # The engine shows the web process folders beneath it.
            ("a data folder beneath a file", {"XDG_DATA_HOME": str(blocker / "share")}, [],
             [f"web view data is kept for this run only: cannot make {blocker}/share/"
              f"{identifier} private: Not a directory (os error 20)",
              f"bwrap: Can't find source path {blocker}/share/",
              SANDBOX_LOST + "readPIDFromPeer: "]),
        ]
        for name, extra, launcher, lines in cases:
            with self.subTest(name):
                run = self.start_with(self.program_env(**extra), launcher)
                status = run.wait_for_exit(START_TIMEOUT)
                stderr = run.process.stderr()
                self.assertEqual(101, status, stderr)
                got = stderr.splitlines()
                self.assertEqual(len(lines), len(got), stderr)
                for start, line in zip(lines, got):
                    self.assertTrue(line.startswith(start), f"{line!r} does not start {start!r}")
                self.assertEqual([], [r.url for r in self.service.requests()])


if __name__ == "__main__":
    unittest.main()
