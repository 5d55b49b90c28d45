"""Posted bridge messages are judged by the document that is committed in the window, not by the
address of a navigation that is still pending: the old document keeps running (and posting)
until the new one commits.

The pages block the "ipc" scheme with their security policy, so every call is a posted message.
A page asks for the app's version (which only the service's own pages may), starts a navigation
that is redirected to a page that answers slowly, and asks again while it is pending.
"""

import http.cookies
import json
import unittest
import urllib.parse

from harness import STEP_TIMEOUT, E2ETestCase

VERSION = {"outcome": "ok", "value": "1.0.6"}
NO_BRIDGE = {"outcome": "no bridge"}
PENDING_MS = 8000  # long enough for the second call, short enough to end the test soon after


def page(**query: str) -> str:
    return "posting_page.html?" + urllib.parse.urlencode(query)


def slow(host: str) -> str:
    """A navigation that stays pending after a redirect: the engine then reports the
    redirect's target as the view's address while the old document still runs."""
    target = f"http://{host}/slow?ms={PENDING_MS}"
    return f"http://{host}/redirect?" + urllib.parse.urlencode({"to": target})


class PostingPage(E2ETestCase):
    def answers(self, run) -> dict[str, str]:
        """The answers as the page kept them in cookies, read from the requests of the page
        that the navigation arrives at (a pending navigation stops the old page's reports)."""
        def both(log):
            self.assert_running(run)
            for r in log:
                jar = http.cookies.SimpleCookie(r.headers.get("cookie", ""))
                found = {name[len("asked-"):]: json.loads(urllib.parse.unquote(morsel.value))
                         for name, morsel in jar.items() if name.startswith("asked-")}
                if len(found) == 2:
                    return found
            return None
        return self.service.wait_for(both, PENDING_MS / 1000 + STEP_TIMEOUT,
                                     "a request that carries both answers")

    def test_a_sub_domain_page_navigating_to_the_service_stays_remote(self):
        sub_domain = "http://a.keymoor.test/pages/" + page(to=slow("keymoor.test"))
        run = self.start_program(page(hop=sub_domain))
        # A page of a sub-domain has no bridge, and gets none while its navigation to the
        # service is pending.
        self.assertEqual({"before": NO_BRIDGE, "pending": NO_BRIDGE}, self.answers(run))

    def test_the_service_page_navigating_to_a_sub_domain_stays_local(self):
        run = self.start_program(page(to=slow("a.keymoor.test")))
        self.assertEqual({"before": VERSION, "pending": VERSION},
                         self.answers(run))


if __name__ == "__main__":
    unittest.main()
