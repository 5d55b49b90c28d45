"""Links inside the service navigate in the window and launch nothing.

Inside means the apex host or any sub-domain of it; scheme and port do not matter.
"""

import unittest
import urllib.parse

from harness import STEP_TIMEOUT, E2ETestCase


def q(value: str) -> str:
    return urllib.parse.quote(value, safe="")


class InsideLinks(E2ETestCase):
    def test_links_navigate_in_the_window(self):
        # One walk through the service, as a user would click around: every step is a page with
        # one link to the next step's page on another inside address.
        steps = [
            ("relative", "/pages/link.html?tag=relative"),
            ("same host, absolute", "http://keymoor.test/pages/link.html?tag=same-host"),
            ("sub-domain", "http://vault.keymoor.test/pages/link.html?tag=sub-domain"),
            ("deep sub-domain", "http://a.b.c.keymoor.test/pages/link.html?tag=deep-sub-domain"),
            ("explicit port", "http://keymoor.test:8080/pages/link.html?tag=explicit-port"),
            ("sub-domain and port", "http://a.keymoor.test:8443/pages/link.html?tag=sub-port"),
            ("back to the origin", "http://keymoor.test/landing?tag=end"),
        ]
        # Each page's query carries the next link, so build the chain from its end.
        chain: list[tuple[str, str]] = []  # (name, href as the previous page writes it)
        following = ""
        for name, href in reversed(steps):
            if following:
                href += "&href=" + q(following)
            chain.insert(0, (name, href))
            following = href
        page = "link.html?tag=start&href=" + q(chain[0][1])

        run = self.start_program(page)
        self.wait_until_hooked(run, page_tag="start")
        base = "http://keymoor.test/pages/link.html"
        for name, href in chain:
            with self.subTest(name):
                tag = urllib.parse.parse_qs(urllib.parse.urlsplit(href).query)["tag"][0]
                expected = urllib.parse.urljoin(base, href)
                self.click_page(run)
                landed = self.wait_until_hooked(run, page_tag=tag)
                self.assertEqual(expected, landed.query["href"])
                self.assertEqual([], self.launched())
                base = expected

    def test_https_on_the_apex_host_goes_to_the_network(self):
        # The stand-in has no TLS: the window's attempt shows up as a CONNECT to the apex host
        # at port 443, where a foreign link would have gone to the browser instead.
        run = self.start_program(f"link.html?href={q('https://keymoor.test/landing?tag=https')}")
        self.wait_until_hooked(run)
        since = self.click_page(run)
        self.service.wait_for(
            lambda log: [r for r in log if r.method == "CONNECT" and r.at > since
                         and r.url == "keymoor.test:443"],
            STEP_TIMEOUT, "a CONNECT to keymoor.test:443")
        self.assertEqual([], self.launched())


if __name__ == "__main__":
    unittest.main()
