"""End-to-end tests of the permission prompt: what a page sees for each request and
answer, the answer kept across a restart, a frame of another origin refused without a
prompt, and a page asking many times. Same harness as e2e_test.py; run one class per CTest
test:

    python3 e2e_permissions_test.py <program> <x11-close helper> <TestClass>
"""

import json
import os
import queue
import signal
import subprocess
import threading
import time
import unittest

import e2e_test
import fixture as fixture_module
from e2e_offline_test import (SHOTS, SwitchableFixture, accessibility_on, keyfile_settings,
                              pixel, probe)
from e2e_test import Desktop, read_stderr, wait_exit
from e2e_user_test import wait_button, web_processes
from fixture import FOREIGN_HOST

HERE = os.path.dirname(os.path.abspath(__file__))
PAGES = os.path.join(HERE, "pages-permissions")
PROMPT = "qv-e2e permission prompt: "
DRAWN = "qv-e2e permission prompt drawn, Allow at: "


def permissions_desktop():
    desktop = Desktop(PAGES)
    desktop.fixture.close()
    desktop.fixture = SwitchableFixture(desktop.folder, PAGES)
    return desktop


# A host of the longest labels, with no place a line may break but between its letters,
# under a public suffix (its registrable domain, quarvel.co.uk, is in bold).
LONG_HOST = ".".join(["prompt" + "x" * 57, "names" + "y" * 58, "hosts" + "z" * 58,
                      "quarvel", "co", "uk"])


def long_host_desktop():
    """permissions_desktop() whose network serves the application's pages on LONG_HOST too,
    over https with a certificate for it; start the program with long_host_env()."""
    original = fixture_module.make_certificate

    def with_long_host(folder):
        cert = os.path.join(folder, "cert.pem")
        key = os.path.join(folder, "key.pem")
        subprocess.run(
            ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
             "-keyout", key, "-out", cert, "-subj", "/CN=" + e2e_test.APP_HOST,
             "-addext", "subjectAltName=DNS:%s,DNS:%s,DNS:%s"
             % (e2e_test.APP_HOST, FOREIGN_HOST, LONG_HOST)],
            check=True, capture_output=True)
        return cert, key

    fixture_module.make_certificate = with_long_host
    fixture_module.SITES[LONG_HOST] = "app"
    try:
        return permissions_desktop()
    finally:
        fixture_module.make_certificate = original


def long_host_env():
    return {"QV_E2E_CERT_HOSTS": "%s,%s,%s" % (e2e_test.APP_HOST, FOREIGN_HOST, LONG_HOST)}


def window_width(desktop, window):
    geometry = desktop.x("xdotool", "getwindowgeometry", window).stdout
    return int(geometry.split("Geometry:")[1].split("x")[0])


def prompts(process):
    return [line[len(PROMPT):] for line in read_stderr(process).splitlines()
            if line.startswith(PROMPT)]


def wait_prompts(process, count, timeout=30):
    deadline = time.monotonic() + timeout
    while len(prompts(process)) < count and time.monotonic() < deadline:
        time.sleep(0.2)
    return prompts(process)


def wait_armed(process, timeout=30):
    """Waits until the prompt shown last takes input: drawn, and the moment after it over
    (the double-click time of the test desktop, GTK's default 400 ms, or half a second)."""
    deadline = time.monotonic() + timeout
    while True:
        text = read_stderr(process)
        if text.count(DRAWN) >= text.count(PROMPT):
            break
        if time.monotonic() > deadline:
            raise AssertionError("the prompt was not drawn")
        time.sleep(0.02)
    time.sleep(0.6)


# The keys that give each answer: F6 puts the focus on Block, Allow is before it.
KEYS = {"allow": ["F6", "shift+Tab", "Return"], "block": ["F6", "Return"],
        "escape": ["F6", "Escape"]}
COPIED = "copied in another program"
# What the page reports for each request under each answer.
SEEN = {"allow": "granted", "block": "denied", "escape": "denied"}
SEEN_CLIPBOARD = {"allow": "granted: " + COPIED, "block": "denied", "escape": "denied"}
SENTENCES = {"notifications": "wants to show notifications.",
             "geolocation": "wants to know your location.",
             "clipboard": "wants to read text and images you copied.",
             "camera-microphone": "wants to use your camera and microphone."}
SYSTEM_PYTHON = "/usr/bin/python3"


def helper(desktop, script, *args):
    """One of the tests' stand-in programs (system Python) on the desktop's display and
    bus, once it said it is ready; it ends when its standard input closes."""
    process = subprocess.Popen([SYSTEM_PYTHON, os.path.join(HERE, script), *args],
                               env=desktop.env(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               text=True, start_new_session=True)
    desktop.started.append(process.pid)
    if process.stdout.readline().strip() != "ready":
        raise AssertionError(script + " did not start")
    return process


def ask_by_click(desktop, window, kind):
    """The page puts a button over itself that asks for `kind`; the user clicks it."""
    desktop.fixture.ask(kind, "armed")
    desktop.click(window, 300, 400)


def kept_answers(desktop):
    return os.path.join(desktop.data_home, "com.quarvel.desktop", "permissions")


class PromptAnswers(unittest.TestCase):
    """Each request type under each answer: the prompt names the page's origin and what it
    asks for, the page sees the answer; Allow and Block are kept and applied without a
    prompt after a restart, Escape is not. Requests are made from a click on the page, as
    the engine wants for notifications and the clipboard."""

    KINDS = ("geolocation",)

    def test_answers(self):
        for kind in self.KINDS:
            for answer in ("allow", "block", "escape"):
                with self.subTest(kind=kind, answer=answer):
                    self.answer_and_restart(kind, answer)

    def answer_and_restart(self, kind, answer):
        seen = SEEN_CLIPBOARD if kind == "clipboard" else SEEN
        desktop = permissions_desktop()
        try:
            if kind == "clipboard":
                helper(desktop, "clipboard_owner.py", COPIED)
            process = desktop.start(**accessibility_on(desktop))
            window = desktop.wait_window(process)
            self.assertEqual(desktop.fixture.wait_report("loaded"), "default")
            mark = desktop.fixture.mark()
            ask_by_click(desktop, window, kind)
            shown = wait_prompts(process, 1)
            self.assertEqual(shown, ["https://%s %s" % (e2e_test.APP_HOST, SENTENCES[kind])])
            found = probe(desktop, "Allow")
            self.assertTrue(found["found"], found)
            self.assertIn(shown[0], found["texts"])
            wait_armed(process)
            desktop.x("xdotool", "windowfocus", "--sync", window)
            for key in KEYS[answer]:
                desktop.x("xdotool", "key", key)
            self.assertEqual(desktop.fixture.wait_report(kind, after=mark), seen[answer])
            desktop.close_window(window)
            self.assertEqual(wait_exit(process), 0)

            # The next start: a kept answer applies without asking. Its page starts its
            # actions afresh.
            with desktop.fixture.changed:
                desktop.fixture.actions[e2e_test.APP_HOST] = []
            process = desktop.start()
            window = desktop.wait_window(process)
            loaded = desktop.fixture.wait_report("loaded", after=mark)
            if kind == "notifications":
                # WebKitGTK 2.50 takes the kept allowed origins before the page asks, but
                # reads a blocked one as "default": its request is then refused below.
                self.assertEqual(loaded, {"allow": "granted", "block": "default",
                                          "escape": "default"}[answer])
            again = desktop.fixture.mark()
            ask_by_click(desktop, window, kind)
            if answer == "escape":
                self.assertEqual(len(wait_prompts(process, 1)), 1)
            else:
                self.assertEqual(desktop.fixture.wait_report(kind, after=again), seen[answer])
                self.assertEqual(prompts(process), [])
            desktop.close_window(window)
            self.assertEqual(wait_exit(process), 0)
            if answer != "escape":
                self.assertEqual(os.stat(kept_answers(desktop)).st_mode & 0o777, 0o600)
        finally:
            desktop.shut()


class PromptAnswersNotifications(PromptAnswers):
    KINDS = ("notifications",)


class PromptAnswersClipboard(PromptAnswers):
    KINDS = ("clipboard",)


class PromptAnswersDevices(PromptAnswers):
    """Camera and microphone: WebKit's made-up devices of the test build. The prompt says
    which of them a page asks for."""
    KINDS = ("camera-microphone",)

    def test_which_devices(self):
        desktop = permissions_desktop()
        try:
            process = desktop.start()
            window = desktop.wait_window(process)
            desktop.fixture.wait_report("loaded")
            for count, (kind, words) in enumerate(
                    (("camera", "wants to use your camera."),
                     ("microphone", "wants to use your microphone.")), start=1):
                with self.subTest(kind=kind):
                    mark = desktop.fixture.mark()
                    ask_by_click(desktop, window, kind)
                    self.assertEqual(wait_prompts(process, count)[-1],
                                     "https://%s %s" % (e2e_test.APP_HOST, words))
                    wait_armed(process)
                    desktop.x("xdotool", "windowfocus", "--sync", window)
                    for key in KEYS["escape"]:
                        desktop.x("xdotool", "key", key)
                    self.assertEqual(desktop.fixture.wait_report(kind, after=mark), "denied")
            desktop.close_window(window)
            self.assertEqual(wait_exit(process), 0)
        finally:
            desktop.shut()


class PromptThemes(unittest.TestCase):
    """The prompt follows the desktop's light or dark theme; its pictures are kept under
    QV_E2E_SHOT_DIR (build/<preset>/screenshots). A page on a long host: the host wraps
    between its letters, the window keeps its width and Allow stays in it."""

    def test_light_and_dark(self):
        brightness = {}
        for name, scheme in (("light", "default"), ("dark", "prefer-dark")):
            desktop = long_host_desktop()
            try:
                process = desktop.start(**keyfile_settings(desktop, scheme), **long_host_env())
                window = desktop.wait_window(process)
                desktop.fixture.wait_report("loaded")
                ask_by_click(desktop, window, "geolocation")
                self.assertEqual(len(wait_prompts(process, 1)), 1)
                shot = os.path.join(SHOTS or desktop.folder, "permission-prompt-%s.png" % name)
                desktop.x("xdotool", "mousemove", "--window", window, "600", "600")
                # The desktop's preference may arrive after the window first shows.
                deadline = time.monotonic() + 10
                while True:
                    desktop.x("import", "-window", window, shot)
                    # The bar's background beside its sentence, above the page.
                    brightness[name] = sum(pixel(shot, 4, 4))
                    if name == "light" or brightness[name] < 300 or time.monotonic() > deadline:
                        break
                    time.sleep(0.3)
                self.long_host(desktop, process, window, name)
                desktop.close_window(window)
                self.assertEqual(wait_exit(process), 0)
            finally:
                desktop.shut()
        self.assertLess(brightness["dark"], 300)
        self.assertGreater(brightness["light"], 450)

    def long_host(self, desktop, process, window, name):
        width = window_width(desktop, window)
        mark = desktop.fixture.mark()
        desktop.fixture.act("goto-long")
        desktop.fixture.wait_report("loaded", after=mark)
        drawn = read_stderr(process).count(DRAWN)
        desktop.fixture.ask("geolocation", "armed", host=LONG_HOST)
        desktop.click(window, 300, 400)
        allow = wait_drawn(process, drawn + 1)
        self.assertEqual(prompts(process)[-1],
                         "https://%s %s" % (LONG_HOST, SENTENCES["geolocation"]))
        desktop.x("xdotool", "mousemove", "--window", window, "600", "600")
        time.sleep(0.5)
        desktop.x("import", "-window", window, os.path.join(
            SHOTS or desktop.folder, "permission-prompt-long-host-%s.png" % name))
        self.assertEqual(window_width(desktop, window), width)
        self.assertLess(allow[0], width)


class AnswerOutlivesThePage(unittest.TestCase):
    """Notifications allowed in this run apply to the page's next web process (after a
    crash) before it asks."""

    def test_allowed_then_crashed(self):
        desktop = permissions_desktop()
        try:
            process = desktop.start(**accessibility_on(desktop))
            window = desktop.wait_window(process)
            desktop.fixture.wait_report("loaded")
            mark = desktop.fixture.mark()
            ask_by_click(desktop, window, "notifications")
            self.assertEqual(len(wait_prompts(process, 1)), 1)
            wait_armed(process)
            desktop.x("xdotool", "windowfocus", "--sync", window)
            for key in KEYS["allow"]:
                desktop.x("xdotool", "key", key)
            self.assertEqual(desktop.fixture.wait_report("notifications", after=mark),
                             "granted")
            pages = web_processes(process)
            self.assertEqual(len(pages), 1)
            os.kill(pages[0], signal.SIGKILL)
            self.assertTrue(wait_button(desktop, "Reload")["found"])
            with desktop.fixture.changed:
                desktop.fixture.actions[e2e_test.APP_HOST] = []
            mark = desktop.fixture.mark()
            # The product's page for a crashed page: Return on its Reload button.
            desktop.x("xdotool", "windowfocus", "--sync", window)
            desktop.x("xdotool", "key", "Return")
            self.assertEqual(desktop.fixture.wait_report("loaded", after=mark), "granted")
            desktop.close_window(window)
            self.assertEqual(wait_exit(process), 0)
        finally:
            desktop.shut()


class WhoMayAsk(unittest.TestCase):
    """A frame of another origin is refused without a prompt, also when it reads the
    clipboard in a gesture the user made in the page; a page asking 50 times at once shows
    one prompt, and its answer settles all 50."""

    @staticmethod
    def start_with_clipboard(desktop):
        """Starts the program on the permission pages, with a clipboard owner holding
        COPIED; returns the process and its window once the page has loaded."""
        helper(desktop, "clipboard_owner.py", COPIED)
        process = desktop.start()
        window = desktop.wait_window(process)
        desktop.fixture.wait_report("loaded")
        return process, window

    def test_frame_and_many_asks(self):
        desktop = permissions_desktop()
        try:
            process, window = self.start_with_clipboard(desktop)
            # Each from a click on the frame, so that only its origin can be why it is
            # refused. The engine refuses all but the clipboard read before the window is
            # asked; the window refuses that one.
            for kind in ("notifications", "geolocation", "clipboard", "camera-microphone"):
                with self.subTest(kind=kind):
                    desktop.fixture.ask(kind, "frame-armed", host=FOREIGN_HOST)
                    mark = desktop.fixture.mark()
                    desktop.click(window, 200, 60)
                    self.assertEqual(
                        desktop.fixture.wait_report("frame-" + kind, after=mark), "denied")
            self.assertEqual(prompts(process), [])
            decided = [line for line in read_stderr(process).splitlines()
                       if line.startswith("qv-e2e permission: ")]
            self.assertEqual(decided,
                             ["qv-e2e permission: refused: a frame asks"])
            mark = desktop.fixture.mark()
            desktop.fixture.act("ask-50")
            self.assertEqual(len(wait_prompts(process, 1)), 1)
            wait_armed(process)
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

    def test_borrowed_gesture(self):
        """A frame's focus or blur handler runs inside the user's input in the page that
        moves the focus; its clipboard read is refused without a prompt naming the page.
        The page's own read, or its request for notifications, on the click that takes the
        focus out of the frame is refused too, and its next click asks."""
        desktop = permissions_desktop()
        try:
            process, window = self.start_with_clipboard(desktop)
            frame, page = (200, 60), (300, 400)
            refused = "qv-e2e permission: refused: a frame asks"
            # (the frame's handler that reads, the user's input once it is armed)
            rows = (("blur", [frame, page]),
                    # Nothing in the page before the frame takes the focus: Tab moves it
                    # into the frame's field.
                    ("focus", [page, "Tab"]))
            for count, (handler, steps) in enumerate(rows, start=1):
                with self.subTest(handler=handler):
                    desktop.fixture.ask(handler, "frame-armed", host=FOREIGN_HOST)
                    mark = desktop.fixture.mark()
                    desktop.x("xdotool", "windowfocus", "--sync", window)
                    for step in steps:
                        if isinstance(step, str):
                            desktop.x("xdotool", "key", step)
                        else:
                            desktop.click(window, *step)
                    self.assertEqual(
                        desktop.fixture.wait_report("frame-" + handler, after=mark), "denied")
                    self.assertEqual(prompts(process), [])
                    self.assertEqual(read_stderr(process).count(refused), count)
            # The focus is in the frame's field: the page's Paste button is refused once,
            # then asks; so is its button that asks for notifications, once the user is back
            # in the frame's field.
            shown = 0
            for kind, seen in (("clipboard", "granted: " + COPIED), ("notifications", "granted")):
                with self.subTest(page=kind):
                    if kind != "clipboard":
                        desktop.click(window, *frame)
                        desktop.wait_input_over()
                    for asks in (False, True):
                        mark = desktop.fixture.mark()
                        ask_by_click(desktop, window, kind)
                        if asks:
                            shown += 1
                            self.assertEqual(len(wait_prompts(process, shown)), shown)
                            wait_armed(process)
                            desktop.x("xdotool", "windowfocus", "--sync", window)
                            for key in KEYS["allow"]:
                                desktop.x("xdotool", "key", key)
                        self.assertEqual(desktop.fixture.wait_report(kind, after=mark),
                                         seen if asks else "denied")
                        self.assertEqual(len(prompts(process)), shown)
            desktop.close_window(window)
            self.assertEqual(wait_exit(process), 0)
        finally:
            desktop.shut()


def allow_at(process):
    """Where the bar's Allow button was when the bar was last drawn afresh."""
    drawn = [line[len(DRAWN):] for line in read_stderr(process).splitlines()
             if line.startswith(DRAWN)]
    return tuple(int(v) for v in drawn[-1].split(",")) if drawn else None


def wait_drawn(process, count, timeout=30):
    """Waits, polling often, until the bar was drawn afresh `count` times."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if read_stderr(process).count(DRAWN) >= count:
            return allow_at(process)
        time.sleep(0.01)
    raise AssertionError("the prompt was not drawn %d times" % count)


# What the bar says of a click in the moment after it changed.
IGNORED = "qv-e2e permission: click ignored: the prompt just changed"


def no_report(fixture, name, after, wait=1.0):
    """The page's report `name` after the mark, if one comes within `wait` seconds."""
    try:
        return fixture.wait_report(name, timeout=wait, after=after)
    except AssertionError:
        return None


class PromptBySurprise(unittest.TestCase):
    """A page cannot have the user answer its prompt with input meant for something else:
    the second click of a double-click that made the page ask, a click meant for the prompt
    before it or for the question the page switched it for, Tab and Space from the page's
    field; a page that asks again after every Escape is refused without asking after the
    third. One run of the program; each test on the page afresh. The camera and the
    microphone are dismissed twice at most, so that only the location is refused by the
    third dismissal."""

    @classmethod
    def setUpClass(cls):
        cls.desktop = permissions_desktop()
        cls.addClassCleanup(cls.desktop.shut)
        cls.process = cls.desktop.start()
        cls.window = cls.desktop.wait_window(cls.process)
        cls.desktop.fixture.wait_report("loaded")

    def setUp(self):
        self.fixture = self.desktop.fixture
        self.desktop.wait_input_over()
        self.fixture.restart("/")
        self.fixture.wait_report("loaded")
        self.desktop.x("xdotool", "windowfocus", "--sync", self.window)

    def keys(self, *keys):
        for key in keys:
            self.desktop.x("xdotool", "key", key)

    def click_at(self, point):
        self.desktop.click(self.window, *point)

    def test_double_click_that_asks(self):
        # Where Allow appears: from a first prompt, which the page then takes back.
        self.fixture.ask("mousedown-camera", "armed")
        drawn = self.process_text().count(DRAWN)
        self.click_at((640, 500))
        allow = wait_drawn(self.process, drawn + 1)
        self.fixture.restart("/")
        self.fixture.wait_report("loaded")
        self.desktop.wait_input_over()

        self.fixture.ask("mousedown-camera", "armed")
        mark = self.fixture.mark()
        drawn = self.process_text().count(DRAWN)
        # The first click's press asks; the second lands where Allow now is.
        self.click_at(allow)
        wait_drawn(self.process, drawn + 1)
        seen = time.monotonic()
        self.click_at(allow)
        late = time.monotonic() - seen
        self.assertLess(late, 0.45, "the machine took too long to click: rerun")
        self.assertIsNone(no_report(self.fixture, "mousedown-camera", mark))
        self.assertIn(IGNORED, self.process_text())
        # The prompt is still there and takes a deliberate answer.
        self.keys(*KEYS["escape"])
        self.assertEqual(self.fixture.wait_report("mousedown-camera", after=mark), "denied")

    def test_a_second_click_on_the_next_prompt(self):
        self.fixture.ask("ask-two", "armed")
        mark = self.fixture.mark()
        shown = len(prompts(self.process))
        drawn = self.process_text().count(DRAWN)
        self.click_at((640, 500))
        allow = wait_drawn(self.process, drawn + 1)
        time.sleep(0.7)
        self.click_at(allow)
        time.sleep(0.15)
        self.click_at(allow)
        self.assertEqual(self.fixture.wait_report("two-notifications", after=mark), "granted")
        self.assertIsNone(no_report(self.fixture, "two-microphone", mark))
        self.assertEqual([p.split(" ", 1)[1] for p in prompts(self.process)[shown:]],
                         [SENTENCES["notifications"], "wants to use your microphone."])
        self.keys(*KEYS["escape"])
        self.assertEqual(self.fixture.wait_report("two-microphone", after=mark), "denied")

    def test_bait_and_switch(self):
        # The page asks for the microphone; once the pointer leaves the page for the bar's
        # Allow, the page loads another that asks for the camera and the microphone, timed
        # so that the new question takes the old one's place just before the click the
        # user meant for the old. (The click's delay after the pointer reached Allow, the
        # page's wait after the pointer left it.)
        for delay, wait in ((0.6, 250), (0.7, 350), (0.8, 450), (0.9, 550)):
            with self.subTest(delay=delay):
                self.setUp()
                self.desktop.x("xdotool", "mousemove", "--window", self.window, "640", "500")
                mark = self.fixture.mark()
                drawn = self.process_text().count(DRAWN)
                self.fixture.ask("bait-%d" % wait, "armed")
                allow = wait_drawn(self.process, drawn + 1)
                self.assertEqual(prompts(self.process)[-1].split(" ", 1)[1],
                                 "wants to use your microphone.")
                wait_armed(self.process)
                self.desktop.x("xdotool", "mousemove", "--window", self.window, *map(str, allow))
                reached = time.monotonic()
                self.assertEqual(wait_drawn(self.process, drawn + 2), allow)
                switched = time.monotonic()
                time.sleep(max(0.0, reached + delay - switched))
                ignored = self.process_text().count(IGNORED)
                clicked = time.monotonic()
                self.desktop.x("xdotool", "click", "1")
                self.assertEqual(prompts(self.process)[-1].split(" ", 1)[1],
                                 SENTENCES["camera-microphone"])
                # Only a click in the moment after the switch tells: rerun on a machine
                # too slow for the page's timing.
                self.assertLess(clicked - switched, 0.45,
                                "the new question came %.2f s after the pointer reached "
                                "Allow: rerun" % (switched - reached))
                self.assertIsNone(no_report(self.fixture, "switched", mark))
                self.assertGreater(self.process_text().count(IGNORED), ignored)

    def test_tab_from_the_page(self):
        self.fixture.ask("field")
        mark = self.fixture.mark()
        shown = len(prompts(self.process))
        ask_by_click(self.desktop, self.window, "camera-microphone")
        self.assertEqual(len(wait_prompts(self.process, shown + 1)), shown + 1)
        wait_armed(self.process)
        # Into the page's last field, then on from it.
        self.click_at((600, 520))
        for key in ("Tab", "Tab", "shift+Tab", "space"):
            self.keys(key)
            time.sleep(0.1)
        self.assertIsNone(no_report(self.fixture, "camera-microphone", mark))
        self.assertEqual(len(prompts(self.process)), shown + 1)
        self.keys(*KEYS["escape"])
        self.assertEqual(self.fixture.wait_report("camera-microphone", after=mark), "denied")

    def test_asking_again_after_every_escape(self):
        shown = len(prompts(self.process))
        mark = self.fixture.mark()
        self.fixture.act("ask-again")
        for count in range(1, 4):
            self.assertEqual(len(wait_prompts(self.process, shown + count)), shown + count)
            wait_armed(self.process)
            self.keys(*KEYS["escape"])
            self.assertEqual(self.fixture.wait_report("again-%d" % count, after=mark), "denied")
        # Refused without a prompt from the fourth on, said once.
        self.assertEqual(self.fixture.wait_report("again-done", timeout=15, after=mark), "6")
        self.assertEqual(len(prompts(self.process)), shown + 3)
        said = "quarvel: the prompt for geolocation from https://%s dismissed 3 times" % (
            e2e_test.APP_HOST)
        self.assertEqual(self.process_text().count(said), 1)
        with open(kept_answers(self.desktop)) as f:
            self.assertRegex(f.read(), r"(?m)^embargo geolocation https://%s \d+$"
                             % e2e_test.APP_HOST.replace(".", r"\."))

    def process_text(self):
        return read_stderr(self.process)


def allowed_notifications(desktop):
    """A profile where the application's notifications were allowed in an earlier run."""
    folder = os.path.dirname(kept_answers(desktop))
    os.makedirs(folder, mode=0o700)
    with open(kept_answers(desktop), "w") as f:
        f.write("allow notifications https://%s\n" % e2e_test.APP_HOST)
    os.chmod(kept_answers(desktop), 0o600)


class NotificationService:
    """fake_notifications.py on the desktop's bus: what it was asked, and its signals."""

    def __init__(self, desktop):
        self.process = helper(desktop, "fake_notifications.py")
        self.calls = []
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(json.loads(line))

    def next_call(self, timeout=20):
        try:
            self.calls.append(self.lines.get(timeout=timeout))
        except queue.Empty:
            raise AssertionError("the notification service was not called; so far %r"
                                 % self.calls)
        return self.calls[-1]

    def calls_until_quiet(self, quiet=1.0):
        """The calls that arrive until none came for `quiet` seconds."""
        calls = []
        while True:
            try:
                calls.append(self.lines.get(timeout=quiet))
            except queue.Empty:
                self.calls.extend(calls)
                return calls

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()


class DesktopNotifications(unittest.TestCase):
    """An allowed page's notification reaches the desktop's notification service with the
    program's name and icon; a click on it raises the window and reaches the page's
    onclick, closing it on the desktop its onclose; the page's close() takes it off the
    desktop; a page making notifications in a loop reaches the desktop a few times; those
    still on the desktop leave it when the page goes to another document; a foreign site's
    notification names the site on its body's first line, its title plain text."""

    def test_to_the_desktop_and_back(self):
        desktop = permissions_desktop()
        try:
            allowed_notifications(desktop)
            with open(kept_answers(desktop), "a") as f:
                f.write("allow notifications https://%s\n" % FOREIGN_HOST)
            service = NotificationService(desktop)
            process = desktop.start()
            window = desktop.wait_window(process)
            self.assertEqual(desktop.fixture.wait_report("loaded"), "granted")

            desktop.fixture.act("notify")
            shown = service.next_call()["Notify"]
            self.assertEqual(
                {k: shown[k] for k in ("app_name", "app_icon", "summary", "body",
                                       "desktop-entry")},
                {"app_name": "QUARVEL", "app_icon": "quarvel-desktop",
                 "summary": "Build finished",
                 "body": "All 12 checks passed &lt;b&gt;today&lt;/b&gt;",
                 "desktop-entry": "quarvel-desktop"})
            self.assertIn("default", shown["actions"][::2])

            # Another window has the focus when the user clicks the notification.
            other = subprocess.Popen(["xmessage", "elsewhere"], env=desktop.env(),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True)
            desktop.started.append(other.pid)
            elsewhere = wait_for(lambda: desktop.visible_windows("^xmessage$"))[0]
            desktop.x("xdotool", "windowfocus", "--sync", elsewhere)
            mark = desktop.fixture.mark()
            service.send("invoke %d" % shown["id"])
            self.assertEqual(desktop.fixture.wait_report("notification-click", after=mark),
                             "Build finished")
            wait_for(lambda: desktop.x("xdotool", "getwindowfocus").stdout.strip() == window)

            mark = desktop.fixture.mark()
            service.send("dismiss %d" % shown["id"])
            self.assertEqual(desktop.fixture.wait_report("notification-close", after=mark),
                             "Build finished")

            desktop.fixture.act("notify")
            again = service.next_call()["Notify"]["id"]
            desktop.fixture.act("notify-close")
            self.assertEqual(service.next_call(), {"CloseNotification": again})

            # A page's huge title and body with a lone surrogate: valid text, cut short.
            desktop.fixture.act("notify-hostile")
            hostile = service.next_call()["Notify"]
            self.assertEqual((hostile["summary"][1:4], len(hostile["summary"]),
                              len(hostile["body"])), ("TTT", 1000, 1000))

            # A flood: a burst reaches the desktop, never more than a few live at once,
            # and the drop is said once.
            started = time.monotonic()
            desktop.fixture.ask("notify-200")
            dropped = "notifications: dropping page notifications"
            wait_for(lambda: dropped in read_stderr(process))
            flood = service.calls_until_quiet()
            notified = sum(1 for c in flood if "Notify" in c)
            closed = sum(1 for c in flood if "CloseNotification" in c)
            self.assertGreater(notified, 0)
            self.assertLessEqual(notified, 8 + time.monotonic() - started + 1)
            self.assertLessEqual(notified - closed, 8)
            self.assertEqual(read_stderr(process).count(dropped), 1)

            # The page goes to another document: what it left on the desktop leaves it.
            calls = service.calls
            # (The first one the desktop closed itself.)
            live = ({c["Notify"]["id"] for c in calls if "Notify" in c}
                    - {c["CloseNotification"] for c in calls if "CloseNotification" in c}
                    - {shown["id"]})
            self.assertTrue(live)
            desktop.fixture.act("leave")
            self.assertEqual(desktop.fixture.wait_report("notify-page"), "granted")
            withdrawn = {c["CloseNotification"] for c in service.calls_until_quiet()
                         if "CloseNotification" in c}
            self.assertEqual(withdrawn, live)

            # Another site's: its origin first in the body, markup in its title shown as
            # the characters it is made of, never read as markup.
            time.sleep(1.1)
            desktop.fixture.ask("notify-markup", host=FOREIGN_HOST)
            foreign = service.next_call()["Notify"]
            self.assertEqual(foreign["body"], "https://%s\nLine &lt;i&gt;one&lt;/i&gt;\nLine two"
                             % FOREIGN_HOST)
            self.assertEqual(foreign["summary"],
                             "\uff1cb\uff1eDeploy\uff1c/b\uff1e \uff06 \uff1ca "
                             "href='https://x.test/'\uff1eship\uff1c/a\uff1e")
            self.assertEqual((foreign["app_name"], foreign["app_icon"]),
                             ("QUARVEL", "quarvel-desktop"))

            desktop.close_window(window)
            self.assertEqual(wait_exit(process), 0)
        finally:
            desktop.shut()

    def test_no_service(self):
        desktop = permissions_desktop()
        try:
            allowed_notifications(desktop)
            process = desktop.start()
            window = desktop.wait_window(process)
            desktop.fixture.wait_report("loaded")
            said = "notifications: no desktop notification service answered"
            self.assertEqual(desktop.fixture.ask("notify"), "shown")
            wait_for(lambda: said in read_stderr(process))
            # The page goes on, and the next notification is not said again.
            self.assertEqual(desktop.fixture.ask("notify"), "shown")
            self.assertEqual(read_stderr(process).count(said), 1)
            desktop.close_window(window)
            self.assertEqual(wait_exit(process), 0)
        finally:
            desktop.shut()


def wait_for(condition, timeout=30):
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result or time.monotonic() > deadline:
            if not result:
                raise AssertionError("waited in vain")
            return result
        time.sleep(0.2)


if __name__ == "__main__":
    e2e_test.main()
