"""The window survives: a web process that dies is replaced, a service that cannot be reached
gets the window's own page and is shown by itself once it answers, a load that takes its time
shows a line, and a page in an endless loop gets a bar that can reload it.

The web process is killed from outside (SIGKILL, as the kernel's out-of-memory killer does); the
stand-in service is made unreachable by closing every connection unanswered. What the window
shows is read from screenshots (OCR); what the page sees, from its reports.
"""

import os
import pathlib
import re
import signal
import socket
import ssl
import subprocess
import threading
import time
import unittest

from harness import START_TIMEOUT, STEP_TIMEOUT, E2ETestCase, ProgramRun, descendants

RECOVERY = "recovery.html"
SERVICE_HOST = "keymoor.test"
# The accent colour of the loading line and of the own page's button, as screenshots have it.
LINE_COLOUR = BUTTON_COLOUR = (0x1F, 0x52, 0x39)


class RecoveryCase(E2ETestCase):
    def web_process(self, run: ProgramRun) -> int:
        def find():
            for pid in descendants(run.process.popen.pid):
                try:
                    name = pathlib.Path(f"/proc/{pid}/comm").read_text().strip()
                except OSError:
                    continue
                if name.startswith("WebKitWebProces"):
                    return pid
            return None
        return self.display.wait(find, START_TIMEOUT, "the program's web process")

    def kill_web_process(self, run: ProgramRun) -> float:
        pid = self.web_process(run)
        before = time.monotonic()
        os.kill(pid, signal.SIGKILL)
        self.display.wait(lambda: not pathlib.Path(f"/proc/{pid}").exists()
                          or "Z" in pathlib.Path(f"/proc/{pid}/stat").read_text().split()[2],
                          STEP_TIMEOUT, "the killed web process to end")
        return before

    def wait_for_version(self, run: ProgramRun, since: float, timeout: float = STEP_TIMEOUT):
        def answered(log):
            self.assert_running(run)
            return next((r for r in log if r.event == "version" and r.at > since), None)
        report = self.service.wait_for(answered, timeout, "the bridge's answer in a new document")
        self.assertIn("value", report.query, report.query)
        return report

    def shown_lines(self, run: ProgramRun, name: str, wanted: str,
                    timeout: float = STEP_TIMEOUT) -> list[str]:
        """The window's lines of text once one of them holds `wanted`."""
        window = run.main_window()
        deadline = time.monotonic() + timeout
        while True:
            lines = self.read_text(window, name)
            if any(wanted in line for line in lines) or time.monotonic() >= deadline:
                return lines
            time.sleep(0.5)

    def assert_own_page(self, run: ProgramRun, name: str, heading: str) -> list[str]:
        lines = self.shown_lines(run, name, heading)
        self.assertTrue(any(heading in line for line in lines), lines)
        self.assertIsNotNone(self.button_centre(run.main_window(), f"{name}-button"),
                             "no Try again button to be seen")
        return lines

    def button_centre(self, window: int, name: str) -> tuple[int, int] | None:
        """The centre of the own page's one button (the only area of its colour), or None."""
        shot = self.display.screenshot(self.folder / f"{name}.png", window)
        info = subprocess.run(["convert", str(shot), "-fill", "black", "+opaque",
                               "#%02X%02X%02X" % BUTTON_COLOUR, "-trim", "info:-"],
                              capture_output=True, text=True, check=True, timeout=60).stdout
        match = re.search(r" (\d+)x(\d+) \d+x\d+\+(\d+)\+(\d+) ", info)
        if not match:
            return None
        width, height, left, top = (int(v) for v in match.groups())
        if not (60 <= width <= 400 and 20 <= height <= 120):
            return None
        return left + width // 2, top + height // 2

    def word_position(self, window: int, name: str, word: str) -> tuple[int, int] | None:
        """Where the window shows `word` (its centre, in window coordinates), read by OCR."""
        shot = self.display.screenshot(self.folder / f"{name}.png", window)
        big = self.folder / f"{name}-x3.png"
        subprocess.run(["convert", str(shot), "-scale", "300%", "-colorspace", "Gray",
                        "-normalize", str(big)], check=True, capture_output=True, timeout=60)
        done = subprocess.run(["tesseract", str(big), "-", "--psm", "11", "tsv"],
                              capture_output=True, text=True, timeout=60,
                              env=dict(os.environ, OMP_THREAD_LIMIT="1"))
        for row in done.stdout.splitlines()[1:]:
            cells = row.split("\t")
            if len(cells) == 12 and cells[11].strip() == word:
                left, top, width, height = (int(v) for v in cells[6:10])
                return (left + width // 2) // 3, (top + height // 2) // 3
        return None


class WebProcessDeath(RecoveryCase):
    def test_a_killed_web_process_is_replaced_and_the_new_document_has_the_bridge(self):
        run = self.start_program(RECOVERY)
        first = self.wait_for_version(run, 0.0, START_TIMEOUT)
        killed = self.kill_web_process(run)
        again = self.wait_for_version(run, killed)
        self.assertNotEqual(first.query["doc"], again.query["doc"])
        self.assertLess(again.at - killed, 10.0, "the page took too long to come back")
        self.assert_running(run)

    def test_a_third_death_within_a_minute_shows_the_own_page_and_try_again_loads_the_vault(self):
        run = self.start_program(RECOVERY)
        since = self.wait_for_version(run, 0.0, START_TIMEOUT).at
        for _ in range(2):
            since = self.wait_for_version(run, self.kill_web_process(run)).at
        killed = self.kill_web_process(run)
        self.assert_own_page(run, "crashed", f"show {SERVICE_HOST}")
        time.sleep(2)
        self.assertEqual([], [r for r in self.service.reports("load") if r.at > killed],
                         "the page was loaded again after the third death")
        window = run.main_window()
        at = self.button_centre(window, "crashed-button")
        clicked = time.monotonic()
        self.display.click_in_window(window, *at)
        self.wait_for_version(run, clicked)


class UnreachableService(RecoveryCase):
    def test_a_service_down_at_start_shows_by_itself_once_it_answers(self):
        self.service.set_down(True)
        run = self.start_program(RECOVERY)
        lines = self.assert_own_page(run, "down-at-start", f"reach {SERVICE_HOST}")
        self.assertTrue(any("did not answer" in line or "offline" in line for line in lines),
                        lines)
        self.assertEqual([], [line for line in lines if "Could not connect" in line])
        up = time.monotonic()
        self.service.set_down(False)
        # The waits between attempts double from 2 s: within two of them at the most.
        self.wait_for_version(run, up, 40.0)
        tries = [r for r in self.service.requests() if r.host == SERVICE_HOST and r.path == "/"]
        self.assertGreaterEqual(len(tries), 2, "the failed address was not tried again")

    def test_a_service_that_goes_away_while_open_comes_back_by_itself(self):
        run = self.start_program(RECOVERY)
        self.wait_for_version(run, 0.0, START_TIMEOUT)
        self.service.set_down(True)
        self.click_page(run)  # the focus into the page, for the reload key
        self.display.key("F5")
        self.assert_own_page(run, "gone-away", f"reach {SERVICE_HOST}")
        up = time.monotonic()
        self.service.set_down(False)
        self.wait_for_version(run, up, 40.0)


class UntrustedCertificate(RecoveryCase):
    def tls_server(self) -> list[str]:
        """A TLS server on loopback with a certificate of its own making, which the stand-in
        tunnels https connections to; returns the list of what each connection came to."""
        cert, key = self.folder / "cert.pem", self.folder / "key.pem"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", f"/CN={SERVICE_HOST}", "-addext",
                        f"subjectAltName=DNS:{SERVICE_HOST}", "-keyout", str(key),
                        "-out", str(cert)], check=True, capture_output=True, timeout=60)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        listener = socket.create_server(("127.0.0.1", 0))
        self.addCleanup(listener.close)
        outcomes: list[str] = []

        def serve():
            while True:
                try:
                    connection, _ = listener.accept()
                except OSError:
                    return
                with connection:
                    try:
                        with context.wrap_socket(connection, server_side=True) as tls:
                            tls.settimeout(5)
                            outcomes.append("request" if tls.recv(1) else "handshake")
                    except (ssl.SSLError, OSError):
                        outcomes.append("refused")
        threading.Thread(target=serve, daemon=True).start()
        self.service.set_tls_server(listener.getsockname()[1])
        return outcomes

    def test_a_certificate_the_system_does_not_trust_shows_the_own_page_and_no_way_past(self):
        outcomes = self.tls_server()
        run = self.start_program(f"/redirect?to=https://{SERVICE_HOST}/landing")
        lines = self.assert_own_page(run, "untrusted", f"reach {SERVICE_HOST}")
        self.assertTrue(any("not trusted" in line for line in lines), lines)
        # Trying again meets the same certificate and the same page; no request ever went in.
        window = run.main_window()
        self.display.click_in_window(window, *self.button_centre(window, "untrusted-button"))
        time.sleep(2)
        self.assert_own_page(run, "untrusted-again", f"reach {SERVICE_HOST}")
        self.assertNotIn("request", outcomes)
        self.assertIn("refused", outcomes)


class SlowAndHungPages(RecoveryCase):
    def test_a_service_that_does_not_answer_shows_the_loading_line(self):
        run = self.start_program("/slow?ms=15000")
        window = run.main_window()
        time.sleep(1.5)
        shot = self.display.screenshot(self.folder / "loading.png", window)
        top = subprocess.run(["convert", str(shot), "-crop", "1200x4+0+0", "+repage", "txt:-"],
                             capture_output=True, text=True, check=True, timeout=60).stdout
        colour = "#%02X%02X%02X" % LINE_COLOUR
        self.assertGreater(top.count(colour), 20, "no loading line along the top of the page")

    def test_a_page_in_an_endless_loop_gets_the_bar_and_reload_brings_it_back(self):
        run = self.start_program(RECOVERY + "?hang=1")
        self.wait_for_version(run, 0.0, START_TIMEOUT)
        self.click_page(run)
        self.service.wait_for_report("hang", STEP_TIMEOUT)
        window = run.main_window()
        # Input the page cannot take is what makes the engine look at its web process.
        deadline = time.monotonic() + 40.0
        at = None
        while at is None and time.monotonic() < deadline:
            self.display.click_in_window(window, 600, 500)
            self.display.key("a")
            at = self.word_position(window, "hung", "Reload")
        self.assertIsNotNone(at, "no 'Keymoor is not responding' bar with its Reload button")
        lines = self.read_text(window, "hung-bar", top_rows=60)
        self.assertTrue(any("not responding" in line for line in lines), lines)
        clicked = time.monotonic()
        self.display.click_in_window(window, *at)
        self.wait_for_version(run, clicked)
        self.assert_running(run)


if __name__ == "__main__":
    unittest.main()
