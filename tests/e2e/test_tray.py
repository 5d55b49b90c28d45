"""The notification-area icon: it docks, shows "Keymoor" on hover, offers "Show Keymoor" and
"Quit", and brings the window to the front, restoring it when it is minimised."""

import unittest

from harness import STEP_TIMEOUT, E2ETestCase

MENU = ["Show Keymoor", "Quit"]


class Tray(E2ETestCase):
    tray = True

    def start_and_dock(self):
        run = self.start_program("link.html?href=%2Flanding")
        hooked = self.wait_until_hooked(run)
        run.main_window()
        run.tray_icon()
        return run, hooked.query["doc"]

    def cover_with_another_window(self, run) -> int:
        """Starts a window of another program over the main window and makes it the active one."""
        d = self.display
        cover = self.start("xmessage", ["xmessage", "-geometry", "1500x950+50+50",
                                        "another program's window"])
        other = d.wait(lambda: next((w for w in d.client_windows()
                                     if d.window_pid(w) is None and w != run.main_window()
                                     and d.tool("xprop", "-id", str(w), "WM_CLASS",
                                                check=False).find("xmessage") >= 0), None),
                       STEP_TIMEOUT, "xmessage's window")
        self.activate(other, run.main_window())
        return other

    def in_front(self, window: int, other: int) -> bool:
        """Active, and stacked above `other` (the panel's own layer is above both)."""
        d = self.display
        order = d.stacking_order()
        return (d.active_window() == window and window in order and other in order
                and order.index(window) > order.index(other))

    def activate(self, window: int, other: int) -> None:
        self.display.tool("xdotool", "windowactivate", str(window))
        self.display.wait(lambda: self.in_front(window, other), STEP_TIMEOUT,
                          f"window {window:#x} to be active and in front")

    def assert_in_front(self, run, other: int) -> None:
        self.display.wait(lambda: self.in_front(run.main_window(), other), STEP_TIMEOUT,
                          "the main window to come to the front")

    def test_icon_docks_with_tooltip_and_menu(self):
        run, _ = self.start_and_dock()
        d = self.display
        x, y, w, h = d.geometry(run.tray_icon())
        d.move_pointer(x + w // 2, y + h // 2)
        tooltip = run.wait_for_popup("TOOLTIP")
        self.assert_shows_text(tooltip, "tooltip", ["Keymoor"])

        for button in (1, 3):  # the menu opens on the left button and on the right one
            with self.subTest(button=button):
                menu = run.open_tray_menu(button)
                self.assert_shows_text(menu, f"menu-button-{button}", MENU)
                d.key("Escape")
                d.wait(lambda: not run.popups("POPUP_MENU"), STEP_TIMEOUT, "the menu to close")
        self.assertEqual([], self.launched())

    def test_show_keymoor(self):
        run, _ = self.start_and_dock()
        d = self.display
        window = run.main_window()
        with self.subTest("behind another window: comes to the front"):
            other = self.cover_with_another_window(run)
            run.choose_from_tray_menu(0)
            self.assert_in_front(run, other)

        with self.subTest("minimised: restored and brought to the front"):
            d.tool("xdotool", "windowminimize", str(window))
            d.wait(lambda: d.wm_state(window) == "Iconic", STEP_TIMEOUT,
                   "the window to be minimised")
            run.choose_from_tray_menu(0)
            d.wait(lambda: d.wm_state(window) == "Normal", STEP_TIMEOUT,
                   "the window to be restored")
            self.assert_in_front(run, other)
            self.assertNotIn("_NET_WM_STATE_HIDDEN", d.net_wm_state(window))

    def test_double_click_brings_the_window_to_the_front(self):
        run, _ = self.start_and_dock()
        d = self.display
        other = self.cover_with_another_window(run)
        # The left and right buttons open the menu on their first press, and the open menu
        # takes the second press, as the modal tray menu does on Windows; the middle button
        # opens no menu, so its double click reaches the icon.
        self.activate(other, run.main_window())
        x, y, w, h = d.geometry(run.tray_icon())
        d.click(x + w // 2, y + h // 2, 2, repeat=2)
        self.assert_in_front(run, other)


if __name__ == "__main__":
    unittest.main()
