"""How the program ends: "Quit" and closing the window end it with status 0 and take the icon
away; without a display it fails at once with status 101 and one line on standard error; a
second start on the same profile brings the running window forward and ends with status 0."""

import os
import signal
import unittest

from harness import START_TIMEOUT, STEP_TIMEOUT, E2ETestCase, process_alive, program_lines

EXIT_TIMEOUT = 30.0


class EndingWithATray(E2ETestCase):
    tray = True

    def assert_ended_cleanly(self, run, icon: int) -> None:
        status = run.wait_for_exit(EXIT_TIMEOUT)
        self.assertEqual(0, status, run.process.stderr())
        self.assertNotIn(icon, self.display.children(self.trayer), "the icon is still docked")
        self.display.wait(lambda: not any(process_alive(p) for p in run.helpers), EXIT_TIMEOUT,
                          "WebKit's helper processes to end with the program")

    def test_quit_ends_with_status_0_and_removes_the_icon(self):
        run = self.start_program("link.html?href=%2Flanding")
        self.wait_until_hooked(run)
        run.main_window()
        icon = run.tray_icon()
        run.choose_from_tray_menu(1)
        self.assert_ended_cleanly(run, icon)

    def test_closing_the_window_ends_with_status_0(self):
        run = self.start_program("link.html?href=%2Flanding")
        self.wait_until_hooked(run)
        window = run.main_window()
        icon = run.tray_icon()
        d = self.display
        d.tool("xdotool", "windowactivate", str(window))
        d.wait(lambda: d.active_window() == window, START_TIMEOUT, "the window to be active")
        d.key("alt+F4")  # openbox's close binding: WM_DELETE_WINDOW, as the close button sends
        self.assert_ended_cleanly(run, icon)


class OneProgramPerProfile(E2ETestCase):
    tray = True

    def test_a_second_start_brings_the_first_window_forward_and_ends(self):
        first = self.start_program("link.html?href=%2Flanding")
        self.wait_until_hooked(first)
        window = first.main_window()
        first.tray_icon()
        d = self.display
        d.tool("xdotool", "windowminimize", str(window))
        d.wait(lambda: d.wm_state(window) == "Iconic", STEP_TIMEOUT, "the window to be minimised")

        requests_before = len(self.service.requests())
        second = self.start_program("link.html?href=%2Flanding")
        with self.subTest("the second start ends with status 0 and says nothing"):
            status = second.wait_for_exit(START_TIMEOUT)
            self.assertEqual((0, []), (status, program_lines(second.process.stderr())))
        with self.subTest("the first window is restored and in front"):
            d.wait(lambda: d.wm_state(window) == "Normal" and d.active_window() == window,
                   STEP_TIMEOUT, "the first window to be restored and active")
        with self.subTest("the second start asked the service for nothing"):
            self.wait_quiet(first, self.wait_until_hooked(first).query["doc"],
                            second.process.started)
            asked = [r.url for r in self.service.requests()[requests_before:]
                     if not r.is_report]
            self.assertEqual([], asked)

        # A program that dies leaves nothing behind that keeps the next one from starting.
        os.kill(first.pid, signal.SIGKILL)
        first.process.wait(START_TIMEOUT)
        third = self.start_program("link.html?href=%2Flanding")
        self.wait_until_hooked(third)
        third.main_window()


class EndingWithoutADisplay(E2ETestCase):
    window_manager = False

    def test_no_display_ends_with_status_101_and_one_line(self):
        env = self.program_env()
        del env["DISPLAY"]
        run = self.start_program("link.html?href=%2Flanding", env=env)
        status = run.wait_for_exit(START_TIMEOUT)
        stderr = run.process.stderr()
        self.assertEqual(101, status, stderr)
        lines = stderr.splitlines()
        self.assertEqual(1, len(lines), stderr)
        self.assertTrue(lines[0].startswith("running the application failed: "), lines[0])
        self.assertEqual([], [r.url for r in self.service.requests()])


if __name__ == "__main__":
    unittest.main()
