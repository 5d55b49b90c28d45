"""The clipboard without a gesture: the service's own page writes it while the window has the
focus (a vault clears a copied secret by itself a while later), no script of any document
reads it, and without the focus nothing is written.

The stand-in service's origin is plain http, where the engine offers no navigator.clipboard;
the document commands are what a page has there, and the same switch governs both."""

import subprocess
import time
import unittest

from harness import START_TIMEOUT, STEP_TIMEOUT, E2ETestCase

SECRET = "a secret copied before the program started"


class Clipboard(E2ETestCase):

    def clipboard(self) -> str:
        done = subprocess.run(["xclip", "-selection", "clipboard", "-o"], env=self.display.env(),
                              capture_output=True, text=True, timeout=STEP_TIMEOUT)
        return done.stdout if done.returncode == 0 else f"(nothing: {done.stderr.strip()})"

    def reported(self, event: str, **match: str):
        return self.service.wait_for_report(event, START_TIMEOUT, **match)

    def test_the_service_page_writes_while_focused_and_nothing_reads(self):
        # xclip keeps the text on offer, in the foreground, until another program takes the
        # clipboard.
        secret = self.folder / "secret.txt"
        secret.write_text(SECRET)
        self.start("xclip", ["xclip", "-quiet", "-selection", "clipboard", "-i", str(secret)],
                   env=self.display.env())
        deadline = time.monotonic() + STEP_TIMEOUT
        while self.clipboard() != SECRET and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(SECRET, self.clipboard())

        run = self.start_program("clipboard.html")
        window = run.main_window()
        d = self.display
        d.tool("xdotool", "windowactivate", str(window))
        with self.subTest("no document reads the clipboard"):
            self.assertEqual({"ran": "false", "value": ""},
                             {k: self.reported("pasted", top="true").query[k]
                              for k in ("ran", "value")})
            self.assertEqual({"ran": "false", "value": ""},
                             {k: self.reported("pasted", top="false").query[k]
                              for k in ("ran", "value")})
        with self.subTest("the focused service page writes it without a gesture"):
            copied = self.reported("copied", top="true", text="copied by the page")
            self.assertEqual("true", copied.query["ran"])
            self.assertEqual("copied by the page", self.clipboard())
        with self.subTest("without the focus the page writes nothing"):
            cover = self.start("xmessage", ["xmessage", "-geometry", "400x200+50+50",
                                            "another program's window"])
            blurred = self.reported("copied", text="copied without the focus")
            self.assertEqual("false", blurred.query["ran"])
            self.assertEqual("copied by the page", self.clipboard())
            cover.stop()


if __name__ == "__main__":
    unittest.main()
