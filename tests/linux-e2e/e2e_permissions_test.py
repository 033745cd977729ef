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
from e2e_offline_test import (SHOTS, SwitchableFixture, accessibility_on, keyfile_settings,
                              pixel, probe)
from e2e_test import Desktop, read_stderr, wait_exit
from e2e_user_test import wait_button, web_processes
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
    QV_E2E_SHOT_DIR (build/<preset>/screenshots)."""

    def test_light_and_dark(self):
        brightness = {}
        for name, scheme in (("light", "default"), ("dark", "prefer-dark")):
            desktop = permissions_desktop()
            try:
                process = desktop.start(**keyfile_settings(desktop, scheme))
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
                desktop.close_window(window)
                self.assertEqual(wait_exit(process), 0)
            finally:
                desktop.shut()
        self.assertLess(brightness["dark"], 300)
        self.assertGreater(brightness["light"], 450)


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
        The page's own read on the click that takes the focus out of the frame is refused
        too, and its next click asks."""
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
            # then asks.
            for count, seen in ((0, "denied"), (1, "granted: " + COPIED)):
                mark = desktop.fixture.mark()
                ask_by_click(desktop, window, "clipboard")
                if count:
                    self.assertEqual(len(wait_prompts(process, count)), count)
                    desktop.x("xdotool", "windowfocus", "--sync", window)
                    for key in KEYS["allow"]:
                        desktop.x("xdotool", "key", key)
                self.assertEqual(desktop.fixture.wait_report("clipboard", after=mark), seen)
                self.assertEqual(len(prompts(process)), count)
            desktop.close_window(window)
            self.assertEqual(wait_exit(process), 0)
        finally:
            desktop.shut()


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
