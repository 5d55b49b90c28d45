"""What belongs to one document of the window stays with it, in the real engine: a channel body
that the service page left unfetched is not found by the page that follows, a message for a
callback of the previous document does not run in the next one even where that one has a
callback under the same id, and the close request follows the listeners of the document shown
now.

Each case runs pages/documents.html twice in one window: the first document (phase 1) leaves
something behind and moves on, the second (phase 2) looks for it and reports what it found.
"""

from __future__ import annotations

import json
import unittest

from harness import START_TIMEOUT, STEP_TIMEOUT, E2ETestCase, ProgramRun

EXIT_TIMEOUT = 30.0
# The length of the menu item id that the page makes: as a channel message (its JSON text) it is
# too long to be evaluated directly and goes through the channel data queue.
BIG = 9000


class DocumentsCase(E2ETestCase):
    def open_documents(self, case: str) -> ProgramRun:
        return self.start_program(f"documents.html?case={case}")

    def wait_for(self, run: ProgramRun, ev: str, phase: str, value=None):
        """The report `ev` of the page's document of `phase` (with that value, when given)."""
        def found(log):
            self.assert_running(run)
            failed = next((r for r in log if r.event == "failed"), None)
            if failed is not None:
                raise AssertionError(f"the page failed: {failed.query.get('json')}")
            return next((r for r in log if r.event == ev and r.query.get("phase") == phase
                         and (value is None or json.loads(r.query["json"]) == value)), None)
        what = f"the report '{ev}' of phase {phase}" + ("" if value is None else f": {value}")
        return self.service.wait_for(found, START_TIMEOUT, what)

    def value(self, run: ProgramRun, ev: str, phase: str):
        return json.loads(self.wait_for(run, ev, phase).query["json"])

    def choose_the_item(self, run: ProgramRun, which: str, phase: str) -> None:
        """Waits until the page popped up its menu `which` and chooses its only item."""
        self.wait_for(run, "popup", phase, which)
        d = self.display
        menu = run.wait_for_popup("POPUP_MENU")
        x, y, w, h = d.geometry(menu)
        d.click(x + w // 2, y + h // 2)
        d.wait(lambda: not run.popups("POPUP_MENU"), STEP_TIMEOUT, "the menu to close")


class ChannelData(DocumentsCase):
    def test_a_body_left_by_the_service_page_is_not_found_by_the_next_page(self):
        run = self.open_documents("fetch")
        self.choose_the_item(run, "fetched", "1")
        with self.subTest("the first document fetches its own body (data id 0) as ever"):
            self.assertEqual({"length": BIG, "index": 0}, self.value(run, "got", "1"))
        self.click_page(run)
        self.choose_the_item(run, "left", "1")
        self.assertEqual({"got": 1}, self.value(run, "left", "1"))

        fetched = self.wait_for(run, "fetched", "2")
        self.assertEqual("keymoor.test", fetched.host)
        # Id 1 holds what the first document never fetched: the document that follows gets the
        # same answer for it as for the id already taken and for ids never used.
        self.assertEqual({data_id: "data not found" for data_id in "0123"},
                         json.loads(fetched.query["json"]))


class ChannelMessages(DocumentsCase):
    def test_a_message_for_the_previous_document_does_not_run_in_the_next(self):
        run = self.open_documents("reply")
        self.assertEqual([1, "first"], self.value(run, "made", "1"))
        # The second document has its own callback 777 and pops up the first one's menu, whose
        # item reports to 777 of the first document.
        self.choose_the_item(run, "first", "2")
        # The click reaches the page after anything the choice sent it.
        self.click_page(run)
        self.assertEqual({"stale": []}, self.value(run, "after-first", "2"))

        self.choose_the_item(run, "second", "2")
        self.assertEqual({"length": BIG, "index": 0, "stale": []},
                         self.value(run, "second", "2"))


class CloseRequest(DocumentsCase):
    def test_a_close_listener_of_the_previous_document_keeps_nothing_open(self):
        run = self.open_documents("close")
        self.wait_for(run, "listening", "1")
        # The first document's listener of e2e/old gets no delivery script in the second.
        self.assertEqual({"deliveryScripts": 0}, self.value(run, "ready", "2"))

        window = run.main_window()
        d = self.display
        d.tool("xdotool", "windowactivate", str(window))
        d.wait(lambda: d.active_window() == window, START_TIMEOUT, "the window to be active")
        d.key("alt+F4")  # openbox's close binding: WM_DELETE_WINDOW, as the close button sends
        self.assertEqual(0, run.wait_for_exit(EXIT_TIMEOUT), run.process.stderr())
        self.assertNotIn(window, d.client_windows())


if __name__ == "__main__":
    unittest.main()
