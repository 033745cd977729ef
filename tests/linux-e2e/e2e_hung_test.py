"""End-to-end tests of a page whose web process stops answering: the window offers Wait
and Reload, in the desktop's theme, reachable from the keyboard and in the accessibility
tree, and takes the offer back by itself once the page answers again. Same harness as
e2e_test.py; run one class per CTest test:

    python3 e2e_hung_test.py <program> <x11-close helper> <TestClass>
"""

import os
import re
import signal
import time
import unittest

import e2e_test
from e2e_offline_test import SHOTS, accessibility_on, keyfile_settings, pixel, probe
from e2e_test import Desktop, read_stderr, wait_exit
from e2e_user_test import web_processes

HERE = os.path.dirname(os.path.abspath(__file__))
PAGES = os.path.join(HERE, "pages-hung")
# Where the page's two areas are (pages-hung/app/index.html): the top half of the view
# runs forever once clicked, the bottom half for eight seconds.
FOREVER = (640, 200)
AWHILE = (640, 600)
# WebKit calls a web process unresponsive after it has not answered for 3 s; the bar
# follows at once. Generous for a loaded machine.
OFFER_WITHIN = 20


def probes(process):
    return re.findall(r"^qv-e2e (unresponsive|web process): (.*)$", read_stderr(process), re.M)


def wait_probe(process, mark, wanted, timeout=OFFER_WITHIN):
    """Waits for the probe line `wanted` ("unresponsive: offered") after the mark-th line."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if wanted in ["%s: %s" % line for line in probes(process)[mark:]]:
            return
        time.sleep(0.1)
    raise AssertionError("no %r; probes: %r" % (wanted, probes(process)))


def bar_shown(desktop):
    """The Wait button as the accessibility tree shows it."""
    found = probe(desktop, "Wait")
    return found["found"] and found["showing"], found


class HungPage(unittest.TestCase):

    def run_program(self, scheme):
        desktop = Desktop(PAGES)
        self.addCleanup(desktop.shut)
        env = keyfile_settings(desktop, scheme)
        env.update(accessibility_on(desktop))
        process = desktop.start(**env)
        window = desktop.wait_window(process)
        desktop.fixture.wait_report("loaded")
        return desktop, process, window

    def shoot(self, desktop, window, name, light):
        """A screenshot of the window with the bar, once the bar is drawn in the theme."""
        if not SHOTS:
            return
        shot = os.path.join(SHOTS, name)
        deadline = time.monotonic() + 10
        while True:
            desktop.x("import", "-window", window, shot)
            # The bar's own background, between its words and its buttons; the page below
            # it is light in both themes.
            bright = sum(pixel(shot, 800, 8)) > 450
            drawn = pixel(shot, 800, 8) != pixel(shot, 800, 60)
            if (drawn and bright == light) or time.monotonic() > deadline:
                break
            time.sleep(0.3)
        self.assertTrue(drawn, "the bar was not drawn")
        self.assertEqual(bright, light, "the bar's theme")

    def test_reload_ends_the_endless_loop(self):
        desktop, process, window = self.run_program("default")
        old = web_processes(process)
        self.assertEqual(len(old), 1)
        shown, found = bar_shown(desktop)
        self.assertFalse(shown, found)
        mark = len(probes(process))
        desktop.click(window, *FOREVER)
        wait_probe(process, mark, "unresponsive: offered")
        shown, found = bar_shown(desktop)
        self.assertTrue(shown, found)
        self.assertIn("QUARVEL is not responding", " ".join(found["texts"]))
        self.assertFalse(found["focused"], "the bar takes no focus by itself")
        self.shoot(desktop, window, "not-responding-light.png", light=True)
        # The keyboard's way: F6 to the bar (Wait), Tab to Reload.
        loaded = desktop.fixture.mark()
        desktop.x("xdotool", "windowfocus", "--sync", window)
        desktop.x("xdotool", "key", "F6", "Tab", "Return")
        self.assertEqual(desktop.fixture.wait_report("loaded", 30, after=loaded),
                         "https://%s%s" % (e2e_test.APP_HOST, e2e_test.START_PATH))
        wait_probe(process, mark, "unresponsive: withdrawn")
        self.assertFalse(bar_shown(desktop)[0])
        self.assertFalse(os.path.exists("/proc/%d" % old[0]) and
                         old[0] in web_processes(process), "the hung process was ended")
        # Ended by the shell, the process is no crash: no crashed page stands in.
        self.assertNotIn("qv-e2e crashed:", read_stderr(process))
        # The new page answers, and a new hang is offered again.
        mark = len(probes(process))
        desktop.click(window, *FOREVER)
        wait_probe(process, mark, "unresponsive: offered")
        desktop.close_window(window)
        self.assertEqual(wait_exit(process), 0, read_stderr(process)[-4000:])

    def test_wait_and_a_page_that_recovers(self):
        desktop, process, window = self.run_program("prefer-dark")
        mark = len(probes(process))
        recovered = desktop.fixture.mark()
        desktop.click(window, *AWHILE)
        wait_probe(process, mark, "unresponsive: offered")
        self.shoot(desktop, window, "not-responding-dark.png", light=False)
        desktop.x("xdotool", "windowfocus", "--sync", window)
        desktop.x("xdotool", "key", "F6", "Return")
        wait_probe(process, mark, "unresponsive: withdrawn", timeout=5)
        self.assertEqual(desktop.fixture.wait_report("recovered", 30, after=recovered), "yes")
        wait_probe(process, mark, "web process: answers")
        # Waiting on a page that answers again brings nothing back, and the page stayed.
        time.sleep(1)
        offered = [line for line in probes(process)[mark:] if line == ("unresponsive", "offered")]
        self.assertEqual(len(offered), 1, probes(process))
        self.assertEqual(len(web_processes(process)), 1)
        desktop.close_window(window)
        self.assertEqual(wait_exit(process), 0, read_stderr(process)[-4000:])

    def test_stopped_and_continued_process(self):
        desktop, process, window = self.run_program("default")
        pages = web_processes(process)
        self.assertEqual(len(pages), 1)
        mark = len(probes(process))
        os.kill(pages[0], signal.SIGSTOP)
        try:
            # The engine finds a process unresponsive when it does not answer an event.
            desktop.x("xdotool", "windowfocus", "--sync", window)
            desktop.x("xdotool", "key", "shift")
            wait_probe(process, mark, "unresponsive: offered")
        finally:
            os.kill(pages[0], signal.SIGCONT)
        wait_probe(process, mark, "unresponsive: withdrawn")
        self.assertFalse(bar_shown(desktop)[0])
        desktop.close_window(window)
        self.assertEqual(wait_exit(process), 0, read_stderr(process)[-4000:])


if __name__ == "__main__":
    e2e_test.main()
