"""Foreign addresses leave the window for the default browser, exactly once, and the page stays.

Each case loads one page of the service, waits for the program's link hook, does one thing a
user or the page would do, and then checks three things: the stand-in browser was launched once
with the exact URL, the same document still runs in the window, and the foreign host was never
contacted by the window.
"""

import unittest
import urllib.parse

from harness import STEP_TIMEOUT, E2ETestCase

FOREIGN = "http://foreign.test/landing?from={}&n=1"


def q(value: str) -> str:
    return urllib.parse.quote(value, safe="")


class ForeignLinks(E2ETestCase):
    def check_launched_once(self, page: str, expected_url: str, *, click: bool = True,
                            foreign_host: str = "foreign.test", handler: str = "browser"):
        run = self.start_program(page)
        hooked = self.wait_until_hooked(run)
        doc = hooked.query["doc"]
        since = self.click_page(run) if click else hooked.at
        self.handlers.wait_for_launches(1, STEP_TIMEOUT)
        self.assert_page_stays(run, doc, since)
        self.assertEqual([(handler, [expected_url])], self.launched())
        self.assert_no_request_to(foreign_host)
        return run, doc

    def test_link_click(self):
        url = FOREIGN.format("link")
        self.check_launched_once(f"link.html?href={q(url)}", url)
        # The link hook stops the click before the page's own listener on the link.
        self.assertEqual([], self.service.reports("link-listener"))

    def test_click_on_a_span_inside_the_link(self):
        url = FOREIGN.format("span")
        self.check_launched_once(f"link.html?inner=span&href={q(url)}", url)

    def test_link_with_target_blank(self):
        url = FOREIGN.format("blank")
        self.check_launched_once(f"link.html?target=_blank&href={q(url)}", url)

    def test_https_link(self):
        url = "https://foreign.test/secure?from=https"
        self.check_launched_once(f"link.html?href={q(url)}", url)

    def test_location_href(self):
        url = FOREIGN.format("location")
        self.check_launched_once(f"action.html?do=location&url={q(url)}", url)

    def test_form_get(self):
        url = "http://foreign.test/search"
        self.check_launched_once(f"action.html?do=form&url={q(url)}",
                                 url + "?q=keymoor+desktop&lang=en")

    def test_server_redirect(self):
        url = FOREIGN.format("redirect")
        self.check_launched_once(f"link.html?href={q('/redirect?to=' + q(url))}", url)
        self.assertEqual(1, len([r for r in self.service.requests() if r.path == "/redirect"]))

    def test_hosts_that_only_look_like_the_service(self):
        # Letters before the apex host without a dot, the apex host followed by more labels, and
        # the apex host spelled as the user name: all foreign.
        cases = [
            ("http://xkeymoor.test/landing?from=prefix", "xkeymoor.test"),
            ("http://keymoor.test.foreign.test/landing?from=suffix", "keymoor.test.foreign.test"),
            ("http://keymoor.test@foreign.test/landing?from=userinfo", "foreign.test"),
        ]
        for url, host in cases:
            with self.subTest(url=url):
                self.handlers.forget()
                run, _ = self.check_launched_once(f"link.html?href={q(url)}", url,
                                                  foreign_host=host)
                run.stop()


if __name__ == "__main__":
    unittest.main()
