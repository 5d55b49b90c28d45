"""The main window as the user sees it: title, client size, position, and a page's own title."""

import unittest

from harness import CLIENT_SIZE, WINDOW_TITLE, E2ETestCase


class MainWindow(E2ETestCase):
    tray = True  # a panel with a strut makes the work area differ from the screen

    def test_title_size_and_centred_on_the_work_area(self):
        run = self.start_program("link.html?href=%2Flanding")
        window = run.main_window()
        self.wait_until_hooked(run)
        d = self.display

        self.assertEqual(WINDOW_TITLE, d.window_title(window))
        x, y, width, height = d.geometry(window)
        self.assertEqual(CLIENT_SIZE, (width, height))

        # Centred with or without the title bar counted: the frame's centre may sit off the
        # work area's centre by at most half the decoration, and never on the panel.
        left, right, top, bottom = d.frame_extents(window)
        frame_x, frame_y = x - left, y - top
        frame_w, frame_h = width + left + right, height + top + bottom
        area_x, area_y, area_w, area_h = d.work_area()
        dx = (frame_x + frame_w / 2) - (area_x + area_w / 2)
        dy = (frame_y + frame_h / 2) - (area_y + area_h / 2)
        where = (f"frame {frame_x},{frame_y} {frame_w}x{frame_h} in work area "
                 f"{area_x},{area_y} {area_w}x{area_h}")
        self.assertLessEqual(abs(dx), (left + right) / 2 + 1, where)
        self.assertLessEqual(abs(dy), (top + bottom) / 2 + 1, where)
        self.assertGreaterEqual(frame_y, area_y, where)

    def test_page_title_change_leaves_the_window_title(self):
        run = self.start_program("title.html")
        window = run.main_window()
        hooked = self.wait_until_hooked(run)
        self.service.wait_for_report("titled", 20, doc=hooked.query["doc"])
        self.wait_quiet(run, hooked.query["doc"], self.service.reports("titled")[0].at)
        self.assertEqual(WINDOW_TITLE, self.display.window_title(window))


if __name__ == "__main__":
    unittest.main()
