"""The link hook runs after every finished load; twice in one document it changes nothing.

A server redirect of an inside link to a foreign host is cancelled after the load started, so
the document stays and its load finishes a second time: the program evaluates the hook again in
the same document. The page counts what the hook does to it (see pages/hook_twice.html).
"""

import unittest

from harness import CLIENT_SIZE, STEP_TIMEOUT, E2ETestCase

BAND = CLIENT_SIZE[1] // 3


class LinkHook(E2ETestCase):
    def test_evaluated_twice_installs_one_listener_and_one_window_open(self):
        run = self.start_program("hook_twice.html")
        hooked = self.wait_until_hooked(run)
        doc = hooked.query["doc"]
        counts = self.service.wait_for_report("counts", STEP_TIMEOUT, doc=doc, hooked="true")
        self.assertEqual(("1", "1", "1"), (counts.query["guardReads"],
                         counts.query["clickListeners"], counts.query["openWrites"]))

        # First band: the redirected link. One launch, and the hook is evaluated again.
        self.click_page(run, y=BAND // 2)
        self.handlers.wait_for_launches(1, STEP_TIMEOUT)
        again = self.service.wait_for(
            lambda log: next((r for r in log if r.event == "counts" and r.query.get("doc") == doc
                              and int(r.query["guardReads"]) >= 2), None),
            STEP_TIMEOUT, "a second evaluation of the link hook in the same document")
        self.assertEqual(("1", "1"), (again.query["clickListeners"], again.query["openWrites"]),
                         again.query)

        # The second band: a foreign link still opens exactly once.
        since = self.click_page(run, y=BAND + BAND // 2)
        self.handlers.wait_for_launches(2, STEP_TIMEOUT)
        # The third band: window.open with a foreign address, once, returning null.
        self.click_page(run, y=2 * BAND + BAND // 2)
        opened = self.service.wait_for(
            lambda log: next((r for r in log if r.event == "counts" and r.query.get("doc") == doc
                              and r.query.get("openResult") != "none"), None),
            STEP_TIMEOUT, "the page's count of what window.open returned")
        self.assertEqual("null", opened.query["openResult"])
        self.handlers.wait_for_launches(3, STEP_TIMEOUT)
        self.assert_page_stays(run, doc, since)
        self.assertEqual([
            ("browser", ["http://foreign.test/landing?from=twice-redirect"]),
            ("browser", ["http://foreign.test/landing?from=twice-link"]),
            ("browser", ["http://foreign.test/landing?from=twice-open"]),
        ], self.launched())
        final = self.service.reports("counts", doc=doc)[-1].query
        self.assertEqual(("1", "1", "true"),
                         (final["clickListeners"], final["openWrites"], final["openReplaced"]))
        self.assert_no_request_to("foreign.test")


if __name__ == "__main__":
    unittest.main()
