"""End-to-end tests of the permission prompt: what a page sees for each request and
answer, the answer kept across a restart, a frame of another origin refused without a
prompt, and a page asking many times. Same harness as e2e_test.py; run one class per CTest
test:

    python3 e2e_permissions_test.py <program> <x11-close helper> <TestClass>
"""

import os
import time
import unittest

import e2e_test
from e2e_offline_test import SwitchableFixture, accessibility_on, probe
from e2e_test import Desktop, read_stderr, wait_exit
from fixture import FOREIGN_HOST

HERE = os.path.dirname(os.path.abspath(__file__))
PAGES = os.path.join(HERE, "pages-permissions")
PROMPT = "qv-e2e permission prompt: "


def permissions_desktop():
    desktop = Desktop(PAGES)
    desktop.fixture.close()
    desktop.fixture = SwitchableFixture(desktop.folder, PAGES)
    return desktop


def prompts(process):
    return [line[len(PROMPT):] for line in read_stderr(process).splitlines()
            if line.startswith(PROMPT)]


def wait_prompts(process, count, timeout=30):
    deadline = time.monotonic() + timeout
    while len(prompts(process)) < count and time.monotonic() < deadline:
        time.sleep(0.2)
    return prompts(process)


# The keys that give each answer: F6 puts the focus on Block, Allow is before it.
KEYS = {"allow": ["F6", "shift+Tab", "Return"], "block": ["F6", "Return"],
        "escape": ["F6", "Escape"]}
SEEN = {"allow": "granted", "block": "denied", "escape": "denied"}
SENTENCES = {"notifications": "wants to show notifications.",
             "geolocation": "wants to know your location."}


class PromptAnswers(unittest.TestCase):
    """Each request type under each answer: the page sees the answer; Allow and Block are
    kept and applied without a prompt after a restart, Escape is not."""

    def test_answers(self):
        # Notifications are left out: WebKitGTK 2.50 refuses Notification.requestPermission()
        # of this page before any permission request reaches the window.
        for kind in ("geolocation",):
            for answer in ("allow", "block", "escape"):
                with self.subTest(kind=kind, answer=answer):
                    desktop = permissions_desktop()
                    try:
                        process = desktop.start(**accessibility_on(desktop))
                        window = desktop.wait_window(process)
                        self.assertEqual(desktop.fixture.wait_report("loaded"), "default")
                        mark = desktop.fixture.mark()
                        desktop.fixture.act(kind)
                        shown = wait_prompts(process, 1)
                        self.assertEqual(
                            shown, ["https://%s %s" % (e2e_test.APP_HOST, SENTENCES[kind])])
                        found = probe(desktop, "Allow")
                        self.assertTrue(found["found"], found)
                        self.assertIn(shown[0], found["texts"])
                        desktop.x("xdotool", "windowfocus", "--sync", window)
                        for key in KEYS[answer]:
                            desktop.x("xdotool", "key", key)
                        self.assertEqual(desktop.fixture.wait_report(kind, after=mark),
                                         SEEN[answer])
                        desktop.close_window(window)
                        self.assertEqual(wait_exit(process), 0)

                        # The next start: a kept answer applies without asking.
                        process = desktop.start()
                        window = desktop.wait_window(process)
                        loaded = desktop.fixture.wait_report("loaded", after=mark)
                        if kind == "notifications":
                            self.assertEqual(loaded, {"allow": "granted", "block": "denied",
                                                      "escape": "default"}[answer])
                        again = desktop.fixture.mark()
                        desktop.fixture.act(kind)
                        if answer == "escape":
                            self.assertEqual(len(wait_prompts(process, 1)), 1)
                        else:
                            self.assertEqual(desktop.fixture.wait_report(kind, after=again),
                                             SEEN[answer])
                            self.assertEqual(prompts(process), [])
                        desktop.close_window(window)
                        self.assertEqual(wait_exit(process), 0)
                        kept = os.path.join(desktop.data_home, "com.quarvel.desktop",
                                            "permissions")
                        if answer != "escape":
                            self.assertEqual(os.stat(kept).st_mode & 0o777, 0o600)
                    finally:
                        desktop.shut()


class WhoMayAsk(unittest.TestCase):
    """A frame of another origin is refused without a prompt; a page asking 50 times at
    once shows one prompt, and its answer settles all 50."""

    def test_frame_and_many_asks(self):
        desktop = permissions_desktop()
        try:
            process = desktop.start()
            window = desktop.wait_window(process)
            desktop.fixture.wait_report("loaded")
            for action in ("frame-notifications", "frame-geolocation"):
                self.assertEqual(desktop.fixture.ask(action, host=FOREIGN_HOST), "denied")
            self.assertEqual(prompts(process), [])
            mark = desktop.fixture.mark()
            desktop.fixture.act("ask-50")
            self.assertEqual(len(wait_prompts(process, 1)), 1)
            desktop.x("xdotool", "windowfocus", "--sync", window)
            for key in KEYS["block"]:
                desktop.x("xdotool", "key", key)
            self.assertEqual(desktop.fixture.wait_report("ask-50", after=mark), "denied")
            # All 50 were settled by the one answer: no second prompt was ever shown.
            self.assertEqual(len(prompts(process)), 1)
            desktop.close_window(window)
            self.assertEqual(wait_exit(process), 0)
        finally:
            desktop.shut()


if __name__ == "__main__":
    e2e_test.main()
