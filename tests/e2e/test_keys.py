"""The browser's keys in the window, as the Windows web view gives them to a page, and the
engine's context menu.

Each case loads tests/e2e/pages/keys.html (or a link page), puts the focus into it with a click
and presses real keys with xdotool. What happened is read from what the stand-in service saw
(requests, the page's reports) and from the display (windows, a screenshot of the find bar).
"""

import time
import unittest
import urllib.parse

from harness import CLIENT_SIZE, STEP_TIMEOUT, E2ETestCase

KEYS_PAGE = "/pages/keys.html"
TEXT_SPOT = (600, 60)  # on the page's text, clear of the link band at the bottom
LINK_SPOT = (600, CLIENT_SIZE[1] - 50)


def q(value: str) -> str:
    return urllib.parse.quote(value, safe="")


def keys_page(page: str, keep: str = "", next_page: str = "") -> str:
    """keys.html's query; next_page is another keys.html query for the bottom link."""
    query = f"keys.html?page={page}&keep={q(keep)}"
    return query + (f"&next={q('/pages/' + next_page)}" if next_page else "")


class BrowserKeys(E2ETestCase):
    # -- helpers -----------------------------------------------------------------------------
    def open_page(self, root_page: str):
        run = self.start_program(root_page)
        hooked = self.wait_until_hooked(run)
        state = self.service.wait_for_report("state", STEP_TIMEOUT, doc=hooked.query["doc"])
        self.focus_page(run)
        return run, state

    def focus_page(self, run) -> None:
        since = self.click_page(run, *TEXT_SPOT)
        self.after(since, "clicked")

    def press(self, *keys: str) -> float:
        before = time.monotonic()
        self.display.key(*keys)
        return before

    def after(self, since: float, event: str, **match: str):
        """The first report of `event` (matching `match`) that arrived after `since`."""
        def found(log):
            return next((r for r in log if r.event == event and r.at > since
                         and all(r.query.get(k) == v for k, v in match.items())), None)
        detail = "".join(f" {k}={v}" for k, v in match.items())
        return self.service.wait_for(found, STEP_TIMEOUT, f"the page's report '{event}'{detail}")

    def page_requests(self) -> list:
        return [r for r in self.service.requests() if r.path == KEYS_PAGE]

    def program_windows(self, run) -> list[int]:
        return [w for w in self.display.client_windows() if self.display.window_pid(w) == run.pid]

    # -- cases -------------------------------------------------------------------------------
    def test_reload_keys_load_the_page_again_with_its_scripts_once(self):
        # The plain reloads come first: after a reload that bypassed the cache, the engine sends
        # the same no-cache request for a plain reload too.
        rows = [("F5", False), ("ctrl+r", False), ("ctrl+F5", True), ("ctrl+shift+r", True)]
        run, state = self.open_page(keys_page("1"))
        doc = state.query["doc"]
        for key, bypass in rows:
            with self.subTest(key=key):
                requests = len(self.page_requests())
                since = self.press(key)
                reloaded = self.service.wait_for(
                    lambda log: next((r for r in log if r.event == "state" and r.at > since
                                      and r.query["doc"] != doc), None),
                    STEP_TIMEOUT, f"the page to load again after {key}")
                doc = reloaded.query["doc"]
                # The bootstrap and the link hook are in the new document, the hook once.
                self.assertEqual(("object", "1"), (reloaded.query["bridge"],
                                                   reloaded.query["clickListeners"]))
                fetched = self.page_requests()[requests:]
                self.assertEqual(1, len(fetched), [r.url for r in fetched])
                self.assertEqual(bypass, "no-cache" in fetched[0].headers.get("cache-control", ""),
                                 fetched[0].headers)

    def test_find_bar_counts_steps_and_closes(self):
        run, state = self.open_page(keys_page("1"))
        window = run.main_window()
        self.assertEqual(str(CLIENT_SIZE[1]), state.query["h"])

        since = self.press("ctrl+f")
        opened = self.after(since, "size")
        bar = CLIENT_SIZE[1] - int(opened.query["h"])
        self.assertTrue(20 <= bar <= 80, f"the find bar is {bar} pixels tall")
        since = time.monotonic()
        self.display.tool("xdotool", "type", "--delay", "60", "kumquat")
        # The search starts from where the click left the caret, as in a browser.
        matches = ["m1", "m2", "m3"]
        at = matches.index(self.after(since, "selected", text="kumquat").query["id"])
        # Read without spaces: OCR sometimes runs "3 matches" together.
        deadline = time.monotonic() + STEP_TIMEOUT
        while True:
            lines = self.read_text(window, "find-bar", top_rows=bar)
            count_shown = any("3matches" in line.replace(" ", "") for line in lines)
            if count_shown or time.monotonic() > deadline:
                break
            time.sleep(0.3)
        self.assertTrue(count_shown, lines)

        # With the focus in the bar's entry: F3 and Enter forward, with Shift backward, round
        # the end of the page.
        for key, step in [("F3", 1), ("Return", 1), ("F3", 1), ("shift+Return", -1),
                          ("shift+F3", -1)]:
            with self.subTest(key=key):
                at = (at + step) % len(matches)
                self.after(self.press(key), "selected", id=matches[at], text="kumquat")

        # Escape closes the bar: the page has the whole client area again and the keys.
        since = self.press("Escape")
        closed = self.after(since, "size")
        self.assertEqual((str(CLIENT_SIZE[0]), str(CLIENT_SIZE[1])),
                         (closed.query["w"], closed.query["h"]))
        self.assertEqual(CLIENT_SIZE, self.display.geometry(window)[2:])
        self.after(self.press("x"), "key", key="x")

    def test_print_opens_the_system_dialog_and_prints_the_page(self):
        # GTK's "Print to File" printer writes output.pdf into the folder it is given: the
        # user's Downloads folder, never the program's working folder.
        work = self.folder / "work"
        work.mkdir()
        downloads = self.folder / "home" / "Downloads"
        downloads.mkdir(parents=True)
        run = self.start_program(keys_page("1"), cwd=work)
        doc = self.wait_until_hooked(run).query["doc"]
        self.focus_page(run)
        window = run.main_window()

        def open_dialog() -> int:
            self.press("ctrl+p")
            dialog = self.display.wait(
                lambda: next((w for w in self.program_windows(run) if w != window), None),
                STEP_TIMEOUT, "the print dialog")
            self.assertEqual("Print", self.display.window_title(dialog))
            self.assertEqual([window], self.display.window_list(
                self.display.window_property(dialog, "WM_TRANSIENT_FOR")))
            return dialog

        def closed() -> bool:
            return self.program_windows(run) == [window]

        open_dialog()
        since = self.press("Escape")
        self.display.wait(closed, STEP_TIMEOUT, "the print dialog to close")
        self.assert_page_stays(run, doc, since)

        dialog = open_dialog()
        x, y, _, _ = self.display.geometry(dialog)
        # A double click on the printer list's first row, "Print to File", chooses it and prints.
        self.display.click(x + 100, y + 85, repeat=2)
        output = downloads / "output.pdf"
        self.display.wait(lambda: closed() and output.exists() and b"%%EOF" in output.read_bytes(),
                          STEP_TIMEOUT, "the page to be printed to output.pdf")
        data = output.read_bytes()
        self.assertTrue(data.startswith(b"%PDF-"), data[:16])
        self.assertIn(b"/Title (Keys case)", data)  # the page's own document title
        self.assertEqual([], list(work.iterdir()))

    def test_alt_arrows_go_back_and_forward_in_the_window(self):
        run, _ = self.open_page(keys_page("1", next_page=keys_page("2")))
        since = self.click_page(run, *LINK_SPOT)
        self.after(since, "shown", page="2")
        self.after(self.press("alt+Left"), "shown", page="1")
        self.after(self.press("alt+Right"), "shown", page="2")
        self.assertEqual([], self.launched())

    def test_keys_the_page_keeps_stay_with_the_page(self):
        keep = "ctrl+f,f5,ctrl+p,alt+arrowleft"
        run, _ = self.open_page(keys_page("1", keep, next_page=keys_page("2", keep)))
        window = run.main_window()
        since = self.click_page(run, *LINK_SPOT)
        doc = self.after(since, "state", page="2").query["doc"]
        self.focus_page(run)
        requests = len(self.page_requests())
        since = time.monotonic()
        for key, name in [("ctrl+f", "ctrl+f"), ("F5", "f5"), ("ctrl+p", "ctrl+p"),
                          ("alt+Left", "alt+arrowleft")]:
            with self.subTest(key=key):
                self.after(self.press(key), "key", page="2", key=name, kept="true")
        self.assert_page_stays(run, doc, since)
        self.assertEqual([], [r.query for r in self.service.reports("shown") if r.at > since])
        self.assertEqual([], [r.query for r in self.service.reports("size") if r.at > since])
        self.assertEqual(requests, len(self.page_requests()))
        self.assertEqual([window], self.program_windows(run))

    def test_zoom_keys_leave_the_page_at_its_size(self):
        run, state = self.open_page(keys_page("1"))
        since = time.monotonic()
        for key in ["ctrl+plus", "ctrl+equal", "ctrl+minus", "ctrl+KP_Add", "ctrl+0"]:
            with self.subTest(key=key):
                self.after(self.press(key), "key")  # the page saw the key
        self.assert_page_stays(run, state.query["doc"], since)
        self.assertEqual([], [r.query for r in self.service.reports("size") if r.at > since])

    def test_context_menu_on_a_foreign_link_opens_it_only_outside(self):
        url = "http://foreign.test/landing?from=menu"
        run = self.start_program(f"link.html?href={q(url)}")
        doc = self.wait_until_hooked(run).query["doc"]
        since = self.click_page(run, button=3)
        menu = run.wait_for_popup("POPUP_MENU")
        self.assert_shows_text(menu, "link-menu", ["Open Link", "Copy Link Location"])
        x, y, w, h = self.display.geometry(menu)
        self.display.click(x + w // 2, y + h // 4)  # the first of two items
        self.handlers.wait_for_launches(1, STEP_TIMEOUT)
        self.assert_page_stays(run, doc, since)
        self.assertEqual([("browser", [url])], self.launched())
        self.assert_no_request_to("foreign.test")


if __name__ == "__main__":
    unittest.main()
