"""window.open: a foreign address goes to the default browser; anything else opens nothing."""

import unittest
import urllib.parse

from harness import STEP_TIMEOUT, E2ETestCase


def q(value: str) -> str:
    return urllib.parse.quote(value, safe="")


class WindowOpen(E2ETestCase):
    def open_from_page(self, url: str | None):
        page = "action.html?do=open" + ("" if url is None else f"&url={q(url)}")
        run = self.start_program(page)
        hooked = self.wait_until_hooked(run)
        since = self.click_page(run)
        opened = self.service.wait_for_report("opened", STEP_TIMEOUT, doc=hooked.query["doc"])
        return run, hooked.query["doc"], since, opened.query["result"]

    def test_foreign_address_returns_null_and_launches_once(self):
        url = "http://foreign.test/landing?from=open"
        run, doc, since, result = self.open_from_page(url)
        self.assertEqual("null", result)
        self.handlers.wait_for_launches(1, STEP_TIMEOUT)
        self.assert_page_stays(run, doc, since)
        self.assertEqual([("browser", [url])], self.launched())
        self.assert_no_request_to("foreign.test")

    def test_inside_relative_and_empty_addresses_open_nothing(self):
        cases = {
            "inside": "http://a.keymoor.test/landing?tag=open-inside",
            "relative": "/landing?tag=open-relative",
            "empty": "",
            "absent": None,
        }
        for name, url in cases.items():
            with self.subTest(name):
                run, doc, since, result = self.open_from_page(url)
                self.assertEqual("null", result)
                self.assert_page_stays(run, doc, since)
                self.assertEqual([], self.launched())
                self.assertEqual(
                    [], [r.url for r in self.service.requests() if r.path == "/landing"],
                    "a new window loaded the address")
                windows = [w for w in self.display.client_windows()
                           if self.display.window_pid(w) == run.pid]
                self.assertEqual([run.main_window()], windows)
                run.stop()


if __name__ == "__main__":
    unittest.main()
