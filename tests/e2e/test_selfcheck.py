"""The demo service's desktop self-check (demo/site/selfcheck.html), run in the program as it is
run on a new machine: demo/serve.py serves it (here as the program's HTTP proxy, so that it
answers for http://keymoor.test and its sub-domains) and leads the service's start page to it;
the page goes on by itself from /selfcheck to a sub-domain and to /selfcheck/posted, whose
policy blocks the bridge's endpoint, and shows one table of every check.

The test requires the table the page reports as shown to have every row, all passing; the
launches it counted to be the stand-in browser's, one each; and the window to say so on the
screen.
"""

import json
import os
import pathlib
import re
import sys
import unittest
import urllib.request

from harness import START_TIMEOUT, STEP_TIMEOUT, E2ETestCase

DEMO_SERVER = pathlib.Path(__file__).resolve().parents[2] / "demo" / "serve.py"
# Every step of the page waits at most 45 s for what it checks; the run has a few dozen steps,
# most of them done in milliseconds.
RUN_TIMEOUT = 240.0

PLUGIN_CHECKS = ("app: name, version", "window: monitors", "webview: size",
                 "event: listen, emit, unlisten", "path: app data folder",
                 "image: new, size, rgba", "resources: close", "menu: new, items, text",
                 "tray: new, get_by_id, remove_by_id", "shell: open", "page-side sender")
LINK_CHECKS = ("foreign link", "window.open", "sub-domain link", "sub-domain page: no bridge")
# (check, transport), in the order the run makes them.
EXPECTED_ROWS = ([(name, "protocol endpoint") for name in PLUGIN_CHECKS]
                 + [(name, "\N{EM DASH}") for name in LINK_CHECKS]
                 + [(name, "posted messages") for name in PLUGIN_CHECKS])
# The addresses handed to the default browser, in order: by the open command over the endpoint,
# by a foreign link, by window.open, by the open command over posted messages.
LAUNCHED_CHECKS = ("shell-open-protocol", "foreign-link", "window-open", "shell-open-posted")
SHOWN = re.compile(r'^selfcheck ([a-z0-9]+): the window shows "(.*)"$', re.MULTILINE)


class SelfCheck(E2ETestCase):
    tray = True  # the page's own tray icon docks beside the program's
    browser_loads = True  # the page counts a launch once the browser's load reaches the server

    def start_demo_server(self):
        server = self.start("demo-server", [sys.executable, str(DEMO_SERVER), "--port", "0",
                                            "--start", "/selfcheck"], env=dict(os.environ))

        def serving():
            if not server.running():
                raise AssertionError("the demo server ended: " + server.stderr())
            found = re.search(r"^serving .* on (http://127\.0\.0\.1:\d+)$",
                              server.stdout_path.read_text(), re.MULTILINE)
            return found and found.group(1)
        return server, self.display.wait(serving, START_TIMEOUT, "the demo server")

    def test_every_row_passes_over_both_transports(self):
        server, demo = self.start_demo_server()
        env = self.program_env(http_proxy=demo, HTTP_PROXY=demo, https_proxy=demo)
        run = self.start_program("unused: the demo server answers", env=env)

        def shown():
            self.assert_running(run)
            return SHOWN.search(server.stdout_path.read_text())
        run_id = self.display.wait(shown, RUN_TIMEOUT, "the page to show its table",
                                   interval=0.3).group(1)
        # Straight to the demo server, past any proxy of the machine's.
        direct = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        with direct.open(f"{demo}/selfcheck/api/run?run={run_id}", timeout=30) as answer:
            table = json.load(answer)["shown"]

        self.assertEqual(EXPECTED_ROWS, [(row["check"], row["transport"]) for row in table["rows"]])
        self.assertEqual([], [f"{row['check']} ({row['transport']}): {row['detail']}"
                              for row in table["rows"] if not row["pass"]])
        self.assertEqual(f"all {len(EXPECTED_ROWS)} checks passed", table["summary"])
        self.assertEqual(
            [("browser", [f"{demo}/selfcheck/launched?run={run_id}&check={check}"])
             for check in LAUNCHED_CHECKS], self.launched())
        # The window shows the summary. The page reported its table once the engine had painted
        # it; the screen may follow a moment later.
        summary = f"Desktop self-check: all {len(EXPECTED_ROWS)} checks passed"
        window = run.main_window()
        self.display.wait(lambda: summary in self.read_text(window, "table", top_rows=60),
                          STEP_TIMEOUT, f"the window to show \"{summary}\"", interval=0.3)


if __name__ == "__main__":
    unittest.main()
