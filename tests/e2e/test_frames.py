"""Frames load whatever they are given: the navigation rule is for the window's own page only.

A service page that embeds a foreign frame (a captcha, a payment form) must show it in place,
and a frame that moves to a foreign address moves there; nothing is launched either way.
"""

import unittest

from harness import STEP_TIMEOUT, E2ETestCase


class Frames(E2ETestCase):
    def frame_loaded(self, tag: str, host: str):
        return self.service.wait_for(
            lambda log: next((r for r in log if r.event == "load" and r.host == host
                              and r.query.get("top") == "false" and r.query.get("tag") == tag),
                             None),
            STEP_TIMEOUT, f"the frame '{tag}' to load from {host}")

    def test_foreign_frame_loads_in_place(self):
        run = self.start_program("frames.html")
        hooked = self.wait_until_hooked(run)
        loaded = self.frame_loaded("embedded", "foreign.test")
        self.assertEqual("http://foreign.test/pages/frame_child.html?tag=embedded",
                         loaded.query["href"])
        self.assert_page_stays(run, hooked.query["doc"], hooked.at)
        self.assertEqual([], self.launched())

    def test_frames_navigated_to_a_foreign_address_load_in_place(self):
        run = self.start_program("frame_nav.html")
        hooked = self.wait_until_hooked(run)
        for tag in ("src-before", "self-before", "link-before"):
            self.frame_loaded(tag, "keymoor.test")
        self.frame_loaded("by-src", "foreign.test")
        self.frame_loaded("by-itself", "foreign.test")
        # The right-hand frame holds a link to a foreign page: the user clicks it.
        since = self.click_page(run, x=1000)
        self.frame_loaded("by-link", "foreign.test")
        self.assert_page_stays(run, hooked.query["doc"], since)
        self.assertEqual([], self.launched())


if __name__ == "__main__":
    unittest.main()
