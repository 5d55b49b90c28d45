"""Downloads as the user of a vault meets them: an export is saved where the user chooses in the
desktop's save dialog, a file is replaced only after the dialog's own question, a cancelled
dialog leaves everything as it was, the window says what became of it; and what the user did not
ask for (a foreign frame's download, one without the user's action) opens no dialog and writes
nothing anywhere.

The dialog is GTK's own file chooser (no portal in these sessions), driven with keys as a person
would: Return saves under the proposed name in the proposed folder, Escape cancels. Screenshots
of the dialog and of the window's bar are kept in KEYMOOR_E2E_ARTIFACTS/downloads."""

import os
import pathlib
import shutil
import time
import unittest

from harness import QUIET_SECONDS, START_TIMEOUT, STEP_TIMEOUT, E2ETestCase

EXPORT = "keymoor-export.json"


class Downloads(E2ETestCase):

    def home(self) -> pathlib.Path:
        return self.folder / "home"

    def keep_screenshot(self, name: str, window: int | None = None) -> None:
        target = os.environ.get("KEYMOOR_E2E_ARTIFACTS")
        if not target:
            return
        folder = pathlib.Path(target) / "downloads"
        folder.mkdir(parents=True, exist_ok=True)
        shot = self.display.screenshot(self.folder / f"{name}.png", window)
        shutil.copy(shot, folder / f"{name}.png")

    def dialogs(self, run, title: str) -> list[int]:
        d = self.display
        return [w for w in d.client_windows() if d.window_pid(w) == run.pid
                and f'"{title}"' in d.tool("xprop", "-id", str(w), "WM_NAME", check=False)]

    def wait_for_dialog(self, run, title: str = "Save") -> int:
        return self.display.wait(lambda: next(iter(self.dialogs(run, title)), None),
                                 STEP_TIMEOUT, f"the {title} dialog")

    def wait_dialog_gone(self, run) -> None:
        self.display.wait(lambda: not self.dialogs(run, "Save"), STEP_TIMEOUT,
                          "the save dialog to close")

    def wait_for_file(self, path: pathlib.Path, content: str) -> None:
        self.display.wait(lambda: path.is_file() and path.read_text() == content, STEP_TIMEOUT,
                          f"{path.name} to hold {content!r}")

    def leftovers(self) -> list[str]:
        """Files in the home folder beside the expected ones: parts, copies, anything."""
        found = []
        for path in self.home().rglob("*"):
            relative = path.relative_to(self.home())
            if path.is_file() and relative.parts[0] not in ("cache", "state", "runtime", ".local"):
                found.append(str(relative))
        return sorted(found)

    def bar_says(self, run, text: str) -> None:
        window = run.main_window()
        deadline = time.monotonic() + STEP_TIMEOUT
        while True:
            lines = self.read_text(window, "bar", top_rows=48)
            if any(text in line for line in lines) or time.monotonic() >= deadline:
                break
            time.sleep(0.3)
        self.assertTrue(any(text in line for line in lines), lines)

    def export(self, run, doc: str, n: int) -> None:
        """A click in the page, and the page's export that follows it."""
        self.click_page(run, y=100)
        self.service.wait_for_report("exported", STEP_TIMEOUT, doc=doc, n=str(n))

    def test_an_export_twice_replaced_only_when_confirmed_and_a_cancel_that_changes_nothing(self):
        run = self.start_program("downloads.html?kind=blob")
        doc = self.wait_until_hooked(run).query["doc"]
        d = self.display
        saved = self.home() / EXPORT

        with self.subTest("the first export: the dialog proposes its name, Return saves it"):
            self.export(run, doc, 1)
            dialog = self.wait_for_dialog(run)
            time.sleep(0.5)  # drawn
            self.keep_screenshot("save-dialog")
            d.tool("xdotool", "windowactivate", "--sync", str(dialog))
            d.key("Return")
            self.wait_for_file(saved, "export 1")
            self.wait_dialog_gone(run)
            self.bar_says(run, f"Saved {EXPORT}")
            self.keep_screenshot("saved-bar", run.main_window())
            self.assertEqual([EXPORT], self.leftovers())

        with self.subTest("the same name again: replaced only after the dialog asked"):
            self.export(run, doc, 2)
            dialog = self.wait_for_dialog(run)
            d.tool("xdotool", "windowactivate", "--sync", str(dialog))
            d.key("Return")
            question = self.display.wait(
                lambda: next((w for w in d.client_windows() if d.window_pid(w) == run.pid
                              and w != dialog and w != run.main_window()), None),
                STEP_TIMEOUT, "the question whether to replace the file")
            time.sleep(0.5)
            self.keep_screenshot("replace-question")
            self.assertEqual("export 1", saved.read_text(), "replaced before the answer")
            d.tool("xdotool", "windowactivate", "--sync", str(question))
            d.key("alt+r")  # "Replace"
            self.wait_for_file(saved, "export 2")
            self.wait_dialog_gone(run)
            self.assertEqual([EXPORT], self.leftovers())

        with self.subTest("a cancelled dialog: no file, the earlier one intact"):
            self.export(run, doc, 3)
            dialog = self.wait_for_dialog(run)
            d.tool("xdotool", "windowactivate", "--sync", str(dialog))
            d.key("Escape")
            self.wait_dialog_gone(run)
            self.wait_quiet(run, doc, time.monotonic())
            self.assertEqual("export 2", saved.read_text())
            self.assertEqual([EXPORT], self.leftovers())

    def test_a_data_export_and_a_server_attachment(self):
        for kind, name, content in (("data", EXPORT, "export 1"),
                                    ("attachment", "keymoor-server-export.csv", "a,b\n1,2\n")):
            with self.subTest(kind):
                query = f"kind={kind}&body=a%2Cb%0A1%2C2%0A"
                run = self.start_program(f"downloads.html?{query}")
                doc = self.wait_until_hooked(run).query["doc"]
                self.export(run, doc, 1)
                dialog = self.wait_for_dialog(run)
                self.display.tool("xdotool", "windowactivate", "--sync", str(dialog))
                self.display.key("Return")
                self.wait_for_file(self.home() / name, content)
                self.bar_says(run, f"Saved {name}")
                run.stop()

    def test_a_long_attachment_shows_its_progress(self):
        run = self.start_program("downloads.html?kind=attachment&bytes=" + str(40 * 1024 * 1024))
        doc = self.wait_until_hooked(run).query["doc"]
        self.export(run, doc, 1)
        dialog = self.wait_for_dialog(run)
        self.display.tool("xdotool", "windowactivate", "--sync", str(dialog))
        self.display.key("Return")
        self.bar_says(run, "Saving keymoor-server-export.csv")
        self.keep_screenshot("progress-bar", run.main_window())
        saved = self.home() / "keymoor-server-export.csv"
        self.display.wait(lambda: saved.is_file() and saved.stat().st_size == 40 * 1024 * 1024,
                          START_TIMEOUT, "the whole attachment")
        self.assertEqual(["keymoor-server-export.csv"], self.leftovers())

    def test_downloads_the_user_did_not_ask_for_open_nothing_and_write_nothing(self):
        earlier = self.home() / EXPORT
        earlier.parent.mkdir(parents=True, exist_ok=True)
        earlier.write_text("an earlier backup")
        run = self.start_program("downloads.html?kind=unasked&frame=1")
        doc = self.wait_until_hooked(run).query["doc"]
        self.service.wait_for_report("exported", START_TIMEOUT, doc=doc, n="1")
        self.service.wait_for_report("frame-saved", START_TIMEOUT)
        # A click in the foreign frame: the frame's own downloads have the user's click.
        window = run.main_window()
        since = self.click_page(run, y=600)
        self.service.wait_for(lambda log: len([r for r in log if r.event == "frame-saved"]) >= 2,
                              STEP_TIMEOUT, "the frame's downloads after the click")
        self.wait_quiet(run, doc, since)
        time.sleep(QUIET_SECONDS)
        self.assertEqual([], self.dialogs(run, "Save"))
        self.assertEqual("an earlier backup", earlier.read_text())
        self.assertEqual([EXPORT], self.leftovers())
        self.assertIsNotNone(window)


if __name__ == "__main__":
    unittest.main()
