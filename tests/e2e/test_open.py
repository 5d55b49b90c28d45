"""The page's open command and the shell's link script in the real engine.

A link with target "_blank" inside the service opens once through "plugin:shell|open" and the
window stays; a foreign one opens once through the navigation rule (the link hook stops the click
before the link script sees it); a link the open scope refuses, or a local file, does nothing.
The command itself answers null after a launch and the exact error texts otherwise; a named
program gets the text as its one argument. A page that launches in a loop gets a handful.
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

    def test_addresses_that_spell_a_local_folder_reach_the_browser(self):
        # The working folder holds a folder "https:" with "dirtrap.example" in it, and a folder
        # "etc" where the open command's path leads when it is read as a path from there.
        work = self.folder / "work"
        (work / "https:" / "dirtrap.example").mkdir(parents=True)
        (self.folder / "etc").mkdir()
        run = self.start_program("open_trap.html", cwd=work)
        doc = self.wait_until_hooked(run).query["doc"]
        opened = self.service.wait_for_report("opened", CASES_TIMEOUT, doc=doc)
        self.assertEqual("resolved: null", opened.query["outcome"])
        expected = [("browser", ["https://dirtrap.example/../../../etc"]),
                    ("browser", ["https://dirtrap.example/"])]
        self.handlers.wait_for_launches(len(expected), START_TIMEOUT)
        self.wait_quiet(run, doc, opened.at)
        # The two launches are two processes of the stand-in browser (the first started from the
        # open command's worker): either may write to the launch log first.
        self.assertEqual(sorted(expected), sorted(self.launched()))


class LaunchFloods(E2ETestCase):
    """A page that loops over launches starts a handful of programs: a burst of 4, then 2 a
    second, for navigations and open calls alike; the window keeps answering."""

    window_manager = False
    BURST, PER_SECOND = 4, 2.0
    TOO_MANY = "too many programs started from this page; try again in a moment"

    def loop(self, mode: str):
        run = self.start_program(f"launch_loop.html?mode={mode}")
        doc = self.wait_until_hooked(run).query["doc"]
        looped = self.service.wait_for_report("looped", CASES_TIMEOUT, doc=doc)
        self.wait_quiet(run, doc, looped.at)
        allowed = self.BURST + int(self.PER_SECOND * float(looped.query["ms"]) / 1000) + 1
        launched = self.launched()
        print(f"\n{mode}: 100 launches asked for in {float(looped.query['ms']):.0f} ms, "
              f"{len(launched)} reached the handler (at most {allowed} allowed)")
        self.assertLessEqual(len(launched), allowed)
        self.assertGreaterEqual(len(launched), 1)
        self.assertEqual({"mail"}, {handler for handler, _ in launched})
        return looped, launched

    def test_navigations_in_a_loop(self):
        self.loop("navigate")

    def test_open_calls_in_a_loop(self):
        looped, launched = self.loop("open")
        self.assertEqual({"opened": len(launched), self.TOO_MANY: 100 - len(launched)},
                         json.loads(looped.query["json"]))


if __name__ == "__main__":
    unittest.main()
