"""Links without a web host: mail and telephone links reach their handlers; local files, data,
blob and unknown schemes launch nothing and leave the page where it is."""

import unittest
import urllib.parse

from harness import STEP_TIMEOUT, E2ETestCase


def q(value: str) -> str:
    return urllib.parse.quote(value, safe="")


class Schemes(E2ETestCase):
    def click_link(self, page: str):
        run = self.start_program(page)
        hooked = self.wait_until_hooked(run)
        doc = hooked.query["doc"]
        since = self.click_page(run)
        self.service.wait_for_report("clicked", STEP_TIMEOUT, doc=doc)
        return run, doc, since

    def test_mail_and_telephone_links_reach_their_handlers(self):
        cases = [
            ("mail", "mailto:someone@example.org?subject=Hello%20there"),
            ("phone", "tel:+15551234567"),
        ]
        for handler, href in cases:
            with self.subTest(href):
                self.handlers.forget()
                run, doc, since = self.click_link(f"link.html?href={q(href)}")
                self.handlers.wait_for_launches(1, STEP_TIMEOUT)
                self.assert_page_stays(run, doc, since)
                self.assertEqual([(handler, [href])], self.launched())
                run.stop()

    def test_links_that_launch_nothing(self):
        cases = {
            "file": "link.html?href=" + q("file:///etc/hostname"),
            "data": "link.html?href=" + q("data:text/plain,hello%20from%20a%20data%20link"),
            "blob": "link.html?blob=1&href=unused",
            "custom scheme": "link.html?href=" + q("kmtest:open?item=1"),
        }
        for name, page in cases.items():
            with self.subTest(name):
                self.handlers.forget()
                run, doc, since = self.click_link(page)
                self.assert_page_stays(run, doc, since)
                self.assertEqual([], self.launched())
                run.stop()

    def test_javascript_link_runs_in_the_page(self):
        run, doc, since = self.click_link(
            "link.html?href=" + q("javascript:e2e.report('javascript-link')"))
        self.service.wait_for_report("javascript-link", STEP_TIMEOUT, doc=doc)
        self.assert_page_stays(run, doc, since)
        self.assertEqual([], self.launched())


if __name__ == "__main__":
    unittest.main()
