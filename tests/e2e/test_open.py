"""The page's open command and the shell's link script in the real engine.

A link with target "_blank" inside the service opens once through "plugin:shell|open" and the
window stays; a foreign one opens once through the navigation rule (the link hook stops the click
before the link script sees it); a link the open scope refuses, or a local file, does nothing.
The command itself answers null after a launch and the exact error texts otherwise; a named
program gets the text as its one argument.
"""

import json
import unittest

from harness import CLIENT_SIZE, START_TIMEOUT, STEP_TIMEOUT, E2ETestCase

CASES_TIMEOUT = 90.0
SCOPE_ERROR = ("Scoped command argument at position 0 was found, but failed regex validation "
               r"^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+")

# Band of pages/open_links.html (top to bottom), the element a click in its middle lands on,
# and what the click launches, if anything.
BANDS = [
    ("inside", "a", ("browser", ["http://vault.keymoor.test/landing?from=blank-inside"])),
    ("inside-span", "span", ("browser", ["https://keymoor.test/landing?from=blank-span"])),
    ("foreign", "a", ("browser", ["http://foreign.test/landing?from=blank-foreign"])),
    ("refused", "a", None),
    ("file", "a", None),
]
BAND_HEIGHT = CLIENT_SIZE[1] // len(BANDS)


class BlankLinks(E2ETestCase):
    def test_blank_links_open_once_outside_and_the_window_stays(self):
        run = self.start_program("open_links.html")
        doc = self.wait_until_hooked(run).query["doc"]
        expected: list[tuple[str, list[str]]] = []
        first_click = None
        for index, (band, element, launch) in enumerate(BANDS):
            with self.subTest(band):
                since = self.click_page(run, y=index * BAND_HEIGHT + BAND_HEIGHT // 2)
                first_click = first_click or since
                self.service.wait_for(
                    lambda log: [r for r in log if r.event == "band" and r.at > since
                                 and r.query.get("id") == band and r.query.get("doc") == doc
                                 and r.query.get("element") == element],
                    STEP_TIMEOUT, f"the click on band {band}")
                if launch:
                    expected.append(launch)
                    self.handlers.wait_for_launches(len(expected), STEP_TIMEOUT)
                # Nothing more comes: one launch per click, and the same document goes on.
                self.wait_quiet(run, doc, since)
                self.assertEqual(expected, self.launched())
        self.assert_page_stays(run, doc, first_click)
        for host in ("vault.keymoor.test", "foreign.test", "-x.keymoor.test"):
            self.assert_no_request_to(host)
        self.assertEqual([], [r.url for r in self.service.requests() if r.method == "CONNECT"],
                         "the window went to the network for an https link")


class OpenCommand(E2ETestCase):
    window_manager = False

    def test_answers_and_launches(self):
        run = self.start_program("open_invoke.html")
        doc = self.wait_until_hooked(run).query["doc"]
        opened = self.service.wait_for_report("opened", CASES_TIMEOUT, doc=doc)
        outcomes = json.loads(opened.query["json"])
        arguments = "invalid args `{}` for command `open`: {}"
        self.assertEqual({
            "default": "resolved: null",
            "with Google Chrome": "resolved: null",
            "with null": "resolved: null",
            "file URL": SCOPE_ERROR,
            "capital scheme": SCOPE_ERROR,
            "one word character": SCOPE_ERROR,
            "no word character": SCOPE_ERROR,
            "script URL": SCOPE_ERROR,
            "several megabytes": SCOPE_ERROR,
            "unknown program": arguments.format("with", "unknown program Netscape"),
            "no path": arguments.format("path", "command open missing required key path"),
            "path of the wrong type": arguments.format("path", "type must be string, but is number"),
        }, outcomes)

        expected = [
            ("browser", ["https://foreign.test/landing?from=invoke"]),
            ("google-chrome", ["https://keymoor.test/a page?x=1&y=two words"]),
            ("mail", ["mailto:someone@keymoor.test"]),
        ]
        self.handlers.wait_for_launches(len(expected), START_TIMEOUT)
        self.wait_quiet(run, doc, opened.at)
        self.assertEqual(sorted(expected), sorted(self.launched()))


if __name__ == "__main__":
    unittest.main()
