"""End-to-end tests of the Linux edition's browser shortcuts: find in page, reload, back
and forward, print, the keys that stay off, and the keys a page keeps for itself. The
harness is e2e_test.py's; the pages are keys-pages/. Run:

    python3 e2e_keys_test.py <program> <x11-close helper> Keys
"""

import os
import re
import signal
import sys
import time
import unittest

import e2e_test
from e2e_test import Desktop, read_stderr, wait_exit
from fixture import APP_HOST, FOREIGN_HOST

PAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "keys-pages")
START = "/?utm_source=desktop&utm_medium=windows"
# Long enough for a key the program would act on to show its effect here.
SETTLE = 1.5


def process_name(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return ""


class KeysRun(unittest.TestCase):
    """Each test on a run of the program of its own, which starts on
    keys-pages/app/index.html: what a test leaves behind (history, the find bar's place, a
    page keeping its keys, a web process killed) reaches no other."""

    def setUp(self):
        self.desktop = Desktop(PAGES)
        self.addCleanup(self.desktop.shut)
        self.fixture = self.desktop.fixture
        self.program = self.desktop.start()
        self.addCleanup(self.said_if_it_died)
        self.window = self.desktop.wait_window(self.program)
        self.fixture.wait_report("loaded")

    def said_if_it_died(self):
        status = self.program.poll()
        if status not in (None, 0):
            sys.stderr.write("the program ended with status %r; its standard error:\n%s\n"
                             % (status, read_stderr(self.program)[-8000:]))

    # ---- helpers

    def x(self, *command):
        return self.desktop.x(*command)

    def keys(self, *keys):
        """Presses keys in the window, as a user does (xdotool sends real X events)."""
        self.x("xdotool", "windowfocus", "--sync", self.window)
        for key in keys:
            self.x("xdotool", "key", "--clearmodifiers", key)
            time.sleep(0.15)

    def click_page(self):
        x, y = e2e_test.SCREEN[0] // 2, e2e_test.SCREEN[1] // 2 + 300
        self.x("xdotool", "mousemove", str(x), str(y), "click", "1")

    def ask(self, action, name=None, host=APP_HOST):
        """Queues an action for the page and waits for the report it makes."""
        return self.fixture.ask(action, name, host, timeout=20)

    def report_after(self, mark, name):
        return self.fixture.wait_report(name, timeout=20, after=mark)

    def page_keys(self):
        """Every key the page has received since it was loaded."""
        return self.ask("keys").split()

    def wait_page_keys(self, start, expected, timeout=5):
        """Waits until the page has received `expected` after its first `start` keys (keys
        and the page's report travel different roads)."""
        deadline = time.monotonic() + timeout
        while True:
            got = self.page_keys()[start:]
            if got == expected or time.monotonic() > deadline:
                self.assertEqual(got, expected)
                return
            time.sleep(0.2)

    def probes(self):
        """The find bar's states, as the test build writes them on standard error."""
        return re.findall(r"^qv-e2e find: (.*)$", read_stderr(self.program), re.M)

    def wait_probe(self, mark, expected, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if expected in self.probes()[mark:]:
                return
            time.sleep(0.05)
        self.fail("the find bar did not show %r; it showed %r" % (expected, self.probes()))

    def page_requests(self):
        return self.fixture.requested("https", APP_HOST, START)

    def visible_windows(self):
        return self.desktop.visible_windows()


class Keys(KeysRun):
    """The shortcuts on the start page: "kiwi" matches five times (m1 to m5), in any case
    and inside a word."""

    def test_find_in_page(self):
        self.click_page()
        start = len(self.page_keys())
        mark = len(self.probes())
        self.keys("ctrl+f")
        self.x("xdotool", "type", "--delay", "60", "KiWi")
        self.wait_probe(mark, "1 of 5")
        self.assertEqual(self.ask("selection"), "m1:kiwi")
        # Next and previous, each way of asking, with wrapping at both ends.
        steps = [("F3", "2 of 5", "m2:Kiwi"), ("Return", "3 of 5", "m3:KIWI"),
                 ("ctrl+g", "4 of 5", "m4:kiwi"), ("F3", "5 of 5", "m5:kiwi"),
                 ("F3", "1 of 5", "m1:kiwi"), ("shift+F3", "5 of 5", "m5:kiwi"),
                 ("ctrl+shift+g", "4 of 5", "m4:kiwi"), ("shift+Return", "3 of 5", "m3:KIWI")]
        for key, count, selection in steps:
            with self.subTest(key=key):
                mark = len(self.probes())
                self.keys(key)
                self.wait_probe(mark, count)
                self.assertEqual(self.ask("selection"), selection)
        mark = len(self.probes())
        self.x("xdotool", "type", "--delay", "60", "zz")
        self.wait_probe(mark, "No matches")
        # Nothing typed into the bar, nor the keys it answered, reached the page: only
        # Ctrl+F itself, which the page saw first and left alone.
        self.assertEqual(self.page_keys()[start:], ["ctrl+Control", "ctrl+f"])
        # Escape closes the bar and gives the focus back to the page.
        mark = len(self.probes())
        self.keys("Escape")
        self.wait_probe(mark, "closed")
        self.x("xdotool", "type", "--delay", "60", "ab")
        self.wait_page_keys(start + 2, ["a", "b"])
        # F3 with the bar closed opens it (empty: closing the bar cleared it).
        mark = len(self.probes())
        self.keys("F3")
        self.x("xdotool", "type", "--delay", "60", "kiwi")
        self.wait_probe(mark, "1 of 5")
        self.assertEqual(self.ask("selection"), "m1:kiwi")  # from the top, not the last match
        # A click in the page moves the place the next step starts from: the bar then
        # claims no number it cannot know.
        mark = len(self.probes())
        self.click_page()
        self.wait_probe(mark, "5 matches")
        self.keys("ctrl+f", "Escape")

    def test_reload(self):
        for key, bypass in (("F5", False), ("ctrl+r", False),
                            ("ctrl+shift+r", True), ("shift+F5", True)):
            with self.subTest(key=key):
                before = len(self.page_requests())
                mark = self.fixture.mark()
                self.keys(key)
                self.report_after(mark, "loaded")
                requests = self.page_requests()
                self.assertEqual(len(requests), before + 1)
                self.assertEqual("no-cache" in requests[-1]["cache"], bypass, requests[-1])

    def test_print_dialog_is_modal(self):
        self.assertEqual(self.visible_windows(), [self.window])
        self.keys("ctrl+p")
        deadline = time.monotonic() + 30
        while len(self.visible_windows()) < 2 and time.monotonic() < deadline:
            time.sleep(0.2)
        dialogs = [w for w in self.visible_windows() if w != self.window]
        self.assertEqual(len(dialogs), 1, "no print dialog")
        dialog = dialogs[0]
        transient = self.x("xprop", "-id", dialog, "WM_TRANSIENT_FOR").stdout
        self.assertEqual(int(transient.rsplit("#", 1)[1], 16), int(self.window))
        self.assertIn("_NET_WM_STATE_MODAL", self.x("xprop", "-id", dialog, "_NET_WM_STATE").stdout)
        self.x("xdotool", "windowfocus", "--sync", dialog, "key", "Escape")
        deadline = time.monotonic() + 10
        while self.visible_windows() != [self.window] and time.monotonic() < deadline:
            time.sleep(0.2)
        self.assertEqual(self.visible_windows(), [self.window])

    def test_print_to_file_gets_the_users_umask(self):
        """A document printed to a file is the user's: the umask the program was started
        with gives its mode, not the private one of the profile."""
        started_with = os.umask(0)
        os.umask(started_with)
        if started_with == 0o077:
            self.skipTest("the tests run under the umask the profile keeps: nothing to tell apart")
        self.keys("ctrl+p")
        deadline = time.monotonic() + 30
        while len(self.visible_windows()) < 2:
            self.assertLess(time.monotonic(), deadline, "no print dialog")
            time.sleep(0.2)
        dialog = [w for w in self.visible_windows() if w != self.window][0]
        # "Print to File", the only printer here, is the list's first row once the dialog
        # has found it: a double click there prints to the file it proposes.
        while self.visible_windows() != [self.window]:
            self.assertLess(time.monotonic(), deadline, "the dialog did not print")
            self.x("xdotool", "mousemove", "--window", dialog, "80", "86",
                   "click", "--repeat", "2", "1")
            time.sleep(1)
        output = os.path.join(self.desktop.documents, "output.pdf")
        expected = 0o666 & ~started_with
        deadline = time.monotonic() + 30
        while not os.path.exists(output) or os.stat(output).st_mode & 0o777 != expected:
            if time.monotonic() > deadline:
                mode = os.stat(output).st_mode & 0o777 if os.path.exists(output) else None
                self.fail("%s: mode %s, not %o" % (output, mode and "%o" % mode, expected))
            time.sleep(0.2)

    def test_keys_that_stay_off(self):
        before = self.ask("zoom")
        start = len(self.page_keys())
        self.keys("ctrl+plus", "ctrl+equal", "ctrl+minus", "ctrl+0", "F12", "ctrl+shift+i")
        self.click_page()
        for button in ("4", "5"):
            self.x("xdotool", "keydown", "ctrl", "click", button, "keyup", "ctrl")
        time.sleep(SETTLE)
        self.assertEqual(self.ask("zoom"), before)
        self.assertEqual(self.visible_windows(), [self.window])
        # The page got each of them: nothing in the window took them away.
        self.assertEqual([k for k in self.page_keys()[start:]
                          if not k.endswith(("Control", "Shift"))],
                         ["ctrl+shift++", "ctrl+=", "ctrl+-", "ctrl+0", "F12", "ctrl+shift+I"])

    def test_page_keeps_what_it_handles(self):
        self.ask("keep")
        start = len(self.page_keys())
        requests = len(self.page_requests())
        mark = len(self.probes())
        self.keys("ctrl+f", "q", "F3", "F5", "ctrl+r", "ctrl+shift+r", "ctrl+p")
        time.sleep(SETTLE)
        # No find bar took the q, no reload, no dialog.
        self.assertIn("q", self.page_keys()[start:])
        self.assertEqual(self.probes()[mark:], [])
        self.assertEqual(len(self.page_requests()), requests)
        self.assertEqual(self.visible_windows(), [self.window])
        self.ask("leave", "keep")

    def test_back_and_forward(self):
        def goes(press, title):
            mark = self.fixture.mark()
            press()
            self.assertEqual(self.report_after(mark, "loaded"), title)

        # The first page has nothing behind it: going back leaves it where it is.
        mark, requests = len(self.fixture.reports), len(self.fixture.requests)
        self.keys("alt+Left")
        self.click_page()
        self.x("xdotool", "click", "8")
        time.sleep(SETTLE)
        self.assertNotIn("loaded", [key for key, _ in self.fixture.reports[mark:]])
        self.assertEqual([r["path"] for r in self.fixture.requests[requests:]
                          if not r["path"].startswith("/__")], [])
        goes(lambda: self.fixture.act("goto-two"), "two")
        mouse = lambda button: lambda: (self.click_page(), self.x("xdotool", "click", button))
        for press, title in ((lambda: self.keys("alt+Left"), "one"),
                             (lambda: self.keys("alt+Right"), "two"),
                             (mouse("8"), "one"), (mouse("9"), "two")):
            with self.subTest(title=title):
                goes(press, title)
        self.assertEqual(self.desktop.opened(), [])

    def test_reload_after_the_page_died(self):
        # WebKit drops the keys of a page whose process is gone; F5 must still reload it.
        mark = self.fixture.mark()
        self.fixture.act("goto-two")
        self.assertEqual(self.report_after(mark, "loaded"), "two")
        children = e2e_test.children_of([self.program.pid])
        pages = [pid for pid in children if process_name(pid).startswith("WebKitWebProces")]
        self.assertEqual(len(pages), 1, [process_name(pid) for pid in children])
        os.kill(pages[0], signal.SIGKILL)
        # F5 as soon as the window has taken the page as gone, before its stand-in page has
        # come (a web process of its own has to start for it, long on a loaded machine).
        deadline = time.monotonic() + 10
        while "qv-e2e crashed: " not in read_stderr(self.program):
            self.assertLess(time.monotonic(), deadline, "the window did not see the page die")
            time.sleep(0.01)
        mark = self.fixture.mark()
        self.keys("F5")
        self.assertEqual(self.report_after(mark, "loaded"), "two")  # where it was
        # With the page back, the page has the first word again.
        self.ask("keep", host=FOREIGN_HOST)
        requests = len(self.fixture.requested("https", FOREIGN_HOST, "/two.html"))
        self.keys("F5")
        time.sleep(SETTLE)
        self.assertEqual(len(self.fixture.requested("https", FOREIGN_HOST, "/two.html")),
                         requests)
        self.ask("leave", "keep", host=FOREIGN_HOST)


class KeysClose(KeysRun):
    """Closing the window ends the program."""

    def test_close(self):
        self.desktop.close_window(self.window)
        self.assertEqual(wait_exit(self.program), 0)


if __name__ == "__main__":
    e2e_test.main()
