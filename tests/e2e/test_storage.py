"""What the service's pages store outlives the program: a cookie with a max-age, a localStorage
item and an IndexedDB record written in one run are there in the next run with the same home.
They are kept in the application identifier's data and cache folders, which no other user can
open whatever the umask; a second start on them hands over to the running program and leaves
what it stored as it is. A home whose data folder cannot be made still shows the page, and the
program says so once on standard error."""

import contextlib
import os
import pathlib
import secrets
import stat
import subprocess
import time
import unittest

from harness import START_TIMEOUT, E2ETestCase, program_lines

EXIT_TIMEOUT = 30.0
NOBODY = 65534  # Debian's "nobody" user and "nogroup" group


def identifier() -> str:
    value = os.environ.get("KEYMOOR_E2E_IDENTIFIER")
    if not value:
        raise unittest.SkipTest("KEYMOOR_E2E_IDENTIFIER is not set (run through ctest)")
    return value


@contextlib.contextmanager
def umask(mask: int):
    """The program inherits the mask of the process that starts it."""
    before = os.umask(mask)
    try:
        yield
    finally:
        os.umask(before)


def mode(path: pathlib.Path) -> str:
    return oct(stat.S_IMODE(path.stat().st_mode))


def files_under(*folders: pathlib.Path) -> list[pathlib.Path]:
    return sorted(pathlib.Path(top, name) for folder in folders
                  for top, _, names in os.walk(folder) for name in names)


class StoredState(E2ETestCase):
    tray = True  # "Quit" ends the program the way a user does

    def setUp(self) -> None:
        self.identifier = identifier()
        super().setUp()
        self.env = self.program_env()
        self.data = pathlib.Path(self.env["XDG_DATA_HOME"]) / self.identifier
        self.cache = pathlib.Path(self.env["XDG_CACHE_HOME"]) / self.identifier

    def page_report(self, run, event: str) -> dict[str, str]:
        """What this run's storage page read back: after writing ('stored') or on its own
        ('found'). A failure inside the page fails the test with the page's error."""
        doc = self.wait_until_hooked(run).query["doc"]

        def reported(log):
            self.assert_running(run)
            return next((r for r in log if r.query.get("doc") == doc
                         and r.event in (event, "storage-failed")), None)
        report = self.service.wait_for(reported, START_TIMEOUT, f"the page's '{event}' report")
        self.assertEqual(event, report.event, report.query.get("error"))
        return {k: report.query.get(k, "") for k in ("cookie", "local", "idb", "doc")}

    def stored(self, run, value: str) -> str:
        """Waits until the page of `run` has written `value` everywhere; its document id."""
        report = self.page_report(run, "stored")
        self.assertEqual({"cookie": value, "local": value, "idb": value},
                         {k: report[k] for k in ("cookie", "local", "idb")})
        return report["doc"]

    def assert_found(self, run, value: str) -> None:
        report = self.page_report(run, "found")
        self.assertEqual({"cookie": value, "local": value, "idb": value},
                         {k: report[k] for k in ("cookie", "local", "idb")})

    def quit(self, run) -> None:
        run.choose_from_tray_menu(1)
        self.assertEqual(0, run.wait_for_exit(EXIT_TIMEOUT), run.process.stderr())
        self.assertEqual([], program_lines(run.process.stderr()))

    def test_state_written_in_one_run_is_read_in_the_next(self):
        value = secrets.token_hex(8)
        # An existing folder is tightened; a new one is made private even with no mask at all.
        self.cache.mkdir(parents=True)
        self.cache.chmod(0o755)
        with umask(0):
            first = self.start_program(f"storage.html?write={value}", env=self.env)
        self.stored(first, value)
        self.quit(first)

        self.assertEqual(("0o700", "0o700"), (mode(self.data), mode(self.cache)))
        self.assertTrue((self.data / "cookies.sqlite").is_file(), sorted(os.listdir(self.data)))
        # Left to itself the engine would have chosen folders named after the program.
        self.assertEqual([], [str(p) for p in (self.data.parent / "keymoor",
                                               self.cache.parent / "keymoor") if p.exists()])

        second = self.start_program("storage.html", env=self.env)
        self.assert_found(second, value)
        cookies = [r.headers.get("cookie", "") for r in self.service.requests()
                   if r.path == "/pages/storage.html" and r.at > second.process.started]
        self.assertIn(f"km_kept={value}", cookies, "the cookie did not reach the service")
        self.quit(second)

    @unittest.skipUnless(os.geteuid() == 0, "needs root to read as another user")
    def test_no_other_user_can_read_the_stored_state(self):
        value = secrets.token_hex(8)
        with umask(0):
            run = self.start_program(f"storage.html?write={value}", env=self.env)
        self.stored(run, value)
        self.quit(run)

        # A home that every user may walk through, and a file there that anyone may read.
        for base in (self.data.parent, self.cache.parent):
            for folder in [base, *base.parents]:
                if folder == self.folder.parent:
                    break
                folder.chmod(0o755)
        control = self.data.parent / "readable.txt"
        control.write_text("anyone\n")
        control.chmod(0o644)
        stored = files_under(self.data, self.cache)
        self.assertIn(self.data / "cookies.sqlite", stored)

        names_opened = 'for p; do head -c 0 "$p" 2>/dev/null && echo "$p"; done; exit 0'
        opened = subprocess.run(
            ["/bin/sh", "-c", names_opened, "sh", str(control), *map(str, stored)],
            user=NOBODY, group=NOBODY, extra_groups=[], capture_output=True, text=True,
            timeout=60, check=True).stdout.splitlines()
        self.assertEqual([str(control)], opened)

    def test_a_second_start_hands_over_and_what_the_first_stored_stays(self):
        # Two programs on one profile would run two of the engine's network processes over the
        # same stores and lose each other's writes: a second start hands over and ends.
        first_value, second_value = secrets.token_hex(8), secrets.token_hex(8)
        first = self.start_program(f"storage.html?write={first_value}", env=self.env)
        first_doc = self.stored(first, first_value)
        self.wait_quiet(first, first_doc, time.monotonic())

        second = self.start_program(f"storage.html?write={second_value}", env=self.env)
        self.assertEqual(0, second.wait_for_exit(EXIT_TIMEOUT), second.process.stderr())
        self.wait_quiet(first, first_doc, time.monotonic())  # the first page lives on
        self.quit(first)

        last = self.start_program("storage.html", env=self.env)
        self.assert_found(last, first_value)
        self.quit(last)

    def test_a_home_without_a_data_folder_still_shows_the_page(self):
        # A file where the data folder should be. (Were the base folder itself beneath a file,
        # the web process's sandbox could not start: test_web_process.)
        share = self.folder / "share"
        share.mkdir()
        (share / self.identifier).write_text("a file where the data folder should be\n")
        env = self.env | {"XDG_DATA_HOME": str(share)}
        value = secrets.token_hex(8)

        run = self.start_program(f"storage.html?write={value}", env=env)
        self.stored(run, value)  # kept in memory for the run
        run.choose_from_tray_menu(1)
        self.assertEqual(0, run.wait_for_exit(EXIT_TIMEOUT), run.process.stderr())
        self.assertEqual(
            [f"web view data is kept for this run only: cannot make "
             f"{share}/{self.identifier} private: Not a directory (os error 20)"],
            program_lines(run.process.stderr()))
        self.assertFalse(self.cache.exists(), "a cache folder was made for an engine without one")


if __name__ == "__main__":
    unittest.main()
