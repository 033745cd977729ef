"""End-to-end tests of the Linux edition as its users meet it: the offline page and its
recovery, the private profile, and the dialogs a page can open. Same harness as
e2e_test.py (Xvfb, own session bus, local network); run one class per CTest test:

    python3 e2e_offline_test.py <program> <x11-close helper> <TestClass>
"""

import collections
import json
import os
import re
import socket
import stat
import subprocess
import sys
import time
import unittest
import urllib.parse

import e2e_test
from e2e_test import Desktop, read_stderr, wait_exit
from fixture import APP_HOST, FOREIGN_HOST, Fixture

HERE = os.path.dirname(os.path.abspath(__file__))
PAGES = os.path.join(HERE, "pages-offline")
SYSTEM_PYTHON = "/usr/bin/python3"  # has GObject introspection and Atspi
SHOTS = os.environ.get("QV_E2E_SHOT_DIR")
# A foreign host whose server cannot be reached (SwitchableFixture.unreachable).
UNREACHABLE_HOST = "unreachable.quarvel.test"
# The window's place on the screen: no window manager, centred.
ORIGIN = ((e2e_test.SCREEN[0] - 1280) // 2, (e2e_test.SCREEN[1] - 840) // 2)
# The GTK module that taps the program's web view with a finger (touch_tap.cpp).
TOUCH_TAP = os.environ.get("QV_E2E_TOUCH_TAP")


class SwitchableFixture(Fixture):
    """The fixture network with a switch: while `down`, the proxy drops every connection
    at once, as a network without a way to the server does; so it does always for the
    hosts in `unreachable`. Counts the connections, in all and per host."""

    def __init__(self, *args, **kwargs):
        self.down = False
        self.unreachable = set()
        self.connections = 0
        self.connection_times = []
        self.host_connections = collections.Counter()
        super().__init__(*args, **kwargs)

    @staticmethod
    def _target_host(client):
        """The host a proxy request is for, read without taking it from the socket."""
        try:
            head = client.recv(4096, socket.MSG_PEEK)
        except OSError:
            return ""
        parts = head.split(b"\r\n", 1)[0].split(b" ")
        if len(parts) < 2:
            return ""
        target = parts[1].decode("latin-1")
        if parts[0] == b"CONNECT":
            return target.rsplit(":", 1)[0]
        return urllib.parse.urlsplit(target).hostname or ""

    def _proxy_one(self, client):
        host = self._target_host(client)
        with self.changed:
            self.connections += 1
            self.connection_times.append(time.monotonic())
            self.host_connections[host] += 1
            self.changed.notify_all()
        if self.down or host in self.unreachable:
            client.close()
            return
        super()._proxy_one(client)

    def _handler(self, scheme):
        base = super()._handler(scheme)
        fixture = self

        class Handler(base):
            def do_GET(self):
                if urllib.parse.urlsplit(self.path).path != "/auth":
                    return super().do_GET()
                # A page behind HTTP authentication: the engine asks for a name and password.
                fixture._record({"scheme": scheme, "host": self.headers.get("Host", ""),
                                 "path": "/auth", "cookie": ""})
                body = b"sign in first"
                self.send_response(401)
                self.send_header("WWW-Authenticate", 'Basic realm="QUARVEL test realm"')
                self.send_header("Content-Type", "text/plain")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        return Handler

    def _action(self, host, index, timeout=10):
        # At once: the pages ask again themselves (pages-offline/steer.js).
        return super()._action(host, index, 0)

    def wait_gap(self, seconds, timeout):
        """Waits for a connection that comes at least `seconds` after the one before."""
        deadline = time.monotonic() + timeout
        with self.changed:
            while True:
                times = self.connection_times
                if any(b - a >= seconds for a, b in zip(times, times[1:])):
                    return True
                left = deadline - time.monotonic()
                if left <= 0:
                    return False
                self.changed.wait(left)

    def wait_connections(self, count, timeout, host=None):
        deadline = time.monotonic() + timeout
        with self.changed:
            while (self.host_connections[host] if host else self.connections) < count:
                left = deadline - time.monotonic()
                if left <= 0:
                    return False
                self.changed.wait(left)
            return True


def desktop_with():
    desktop = Desktop(PAGES)
    desktop.fixture.close()
    desktop.fixture = SwitchableFixture(desktop.folder, PAGES)
    return desktop


def keyfile_settings(desktop, scheme):
    """A GSettings keyfile folder with GNOME's colour-scheme preference (no desktop portal
    answers on the test bus)."""
    folder = os.path.join(desktop.folder, "settings-" + scheme)
    os.makedirs(os.path.join(folder, "glib-2.0", "settings"), exist_ok=True)
    with open(os.path.join(folder, "glib-2.0", "settings", "keyfile"), "w") as f:
        f.write("[org/gnome/desktop/interface]\ncolor-scheme='%s'\n" % scheme)
    with open(os.path.join(desktop.config_home, "mimeapps.list")) as source, \
            open(os.path.join(folder, "mimeapps.list"), "w") as copy:
        copy.write(source.read())
    return {"GSETTINGS_BACKEND": "keyfile", "XDG_CONFIG_HOME": folder}


class NetworkPortal:
    """fake_network_portal.py on the desktop's bus, reporting the network down; the program
    started with portal_env() reads it through GNetworkMonitor."""

    def __init__(self, desktop):
        self.process = subprocess.Popen(
            [SYSTEM_PYTHON, os.path.join(HERE, "fake_network_portal.py")], env=desktop.env(),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, start_new_session=True)
        desktop.started.append(self.process.pid)
        if self.process.stdout.readline().strip() != "ready":
            raise AssertionError("the stand-in network portal did not start")

    @staticmethod
    def env():
        return {"GTK_USE_PORTAL": "1", "GIO_USE_NETWORK_MONITOR": "portal"}

    def up(self):
        self.process.stdin.write("up\n")
        self.process.stdin.flush()

    def close(self):
        self.process.stdin.close()
        self.process.stdout.close()


def probe(desktop, button="Try again"):
    """The program's accessibility tree as a11y_probe.py sees it. A probe can fail while
    the tree changes under it (the AT-SPI client library then ends with a signal); the
    result then says so under "error"."""
    result = subprocess.run(
        [SYSTEM_PYTHON, os.path.join(HERE, "a11y_probe.py"), "quarvel-desktop,QUARVEL", button],
        env=desktop.env(), capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        return {"found": False, "texts": [],
                "error": "status %d: %s" % (result.returncode, result.stderr[-2000:])}
    return json.loads(result.stdout)


def accessibility_on(desktop):
    """The environment that turns the program's accessibility bridge on (the harness turns
    it off), once the desktop's accessibility bus is up: started here, before the program
    and the probe ask for it, as a loaded machine can start it slower than they wait."""
    deadline = time.monotonic() + 60
    while True:
        result = desktop.x("dbus-send", "--session", "--print-reply", "--reply-timeout=20000",
                           "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress")
        if result.returncode == 0:
            return {"NO_AT_BRIDGE": None, "GTK_A11Y": None}
        if time.monotonic() > deadline:
            raise AssertionError("no accessibility bus: " + result.stderr)
        time.sleep(1)


def wait_probe(desktop, timeout=60):
    deadline = time.monotonic() + timeout
    while True:
        found = probe(desktop)
        if found["found"] or time.monotonic() > deadline:
            return found
        time.sleep(0.5)


def pixel(shot, x, y):
    """The (r, g, b) of one pixel of a PNG file (ImageMagick)."""
    out = subprocess.run(["convert", shot, "-format", "%%[fx:int(255*p{%d,%d}.r)],"
                          "%%[fx:int(255*p{%d,%d}.g)],%%[fx:int(255*p{%d,%d}.b)]"
                          % (x, y, x, y, x, y), "info:"],
                         capture_output=True, text=True, check=True).stdout
    return tuple(int(v) for v in out.split(","))


class OfflinePage(unittest.TestCase):
    """The network is down at start: the product's page with its button, in the theme of
    the desktop; the network comes back: the application loads without a click."""

    def setUp(self):
        self.desktop = desktop_with()
        self.fixture = self.desktop.fixture
        self.fixture.down = True
        self.portal = NetworkPortal(self.desktop)

    def tearDown(self):
        self.portal.close()
        self.desktop.shut()

    def start(self, scheme):
        env = keyfile_settings(self.desktop, scheme)
        env.update(NetworkPortal.env())
        env.update(accessibility_on(self.desktop))
        process = self.desktop.start(**env)
        window = self.desktop.wait_window(process)
        return process, window

    def screenshot(self, window, name):
        if not SHOTS:
            self.skipTest("QV_E2E_SHOT_DIR not set")
        shot = os.path.join(SHOTS, name)
        self.desktop.x("import", "-window", window, shot)
        return shot

    def test_down_then_back(self):
        process, window = self.start("default")
        found = wait_probe(self.desktop)
        self.assertTrue(found["found"], "no button 'Try again' in %r" % found)
        self.assertTrue(found["focusable"])
        texts = " ".join(found["texts"])
        self.assertIn("QUARVEL cannot reach its server", texts)
        self.assertEqual(self.fixture.requested("https", APP_HOST, "/"), [])
        shot = self.screenshot(window, "offline-light.png")
        self.assertGreater(sum(pixel(shot, 5, 5)), 600, "a light page")

        # While the network is down the page tries again by itself, and when the button is
        # pressed: a load the page starts (test builds tell it from the program's own tries,
        # which may be in flight when the key comes), and a connection.
        def page_loads():
            return read_stderr(process).count("qv-e2e offline: the page loaded again\n")

        tries = self.fixture.connections
        self.assertTrue(self.fixture.wait_connections(tries + 1, 10), "no try by itself")
        pressed, loads = self.fixture.connections, page_loads()
        # A key that comes while a failed try puts the page back in place of itself lands in
        # no document, as it would for a person, who presses again.
        for _press in range(3):
            self.desktop.x("xdotool", "windowfocus", "--sync", window)
            self.desktop.x("xdotool", "key", "Return")
            deadline = time.monotonic() + 10
            while page_loads() == loads and time.monotonic() < deadline:
                time.sleep(0.05)
            if page_loads() > loads:
                break
        self.assertGreater(page_loads(), loads, "the focused button did not try again")
        self.assertTrue(self.fixture.wait_connections(pressed + 1, 10), "no connection after it")

        self.fixture.down = False
        self.portal.up()
        back = time.monotonic()
        self.assertEqual(self.fixture.wait_report("location", 5),
                         "https://%s%s" % (APP_HOST, e2e_test.START_PATH))
        sys.stderr.write("loaded %.1f s after the network came back\n" % (time.monotonic() - back))
        # Nothing of the offline page stays: no history entry, no button.
        self.fixture.act("history")
        self.assertEqual(self.fixture.wait_report("history"), "1")
        self.assertFalse(probe(self.desktop)["found"])
        self.desktop.close_window(window)
        self.assertEqual(wait_exit(process), 0, read_stderr(process)[-4000:])

    def test_dark_desktop(self):
        process, window = self.start("prefer-dark")
        self.assertTrue(wait_probe(self.desktop)["found"])
        # The desktop's preference may arrive after the page first shows: it follows.
        deadline = time.monotonic() + 10
        while True:
            shot = self.screenshot(window, "offline-dark.png")
            if sum(pixel(shot, 5, 5)) < 150 or time.monotonic() > deadline:
                break
            time.sleep(0.3)
        self.assertLess(sum(pixel(shot, 5, 5)), 150, "a dark page")
        self.desktop.close_window(window)
        self.assertEqual(wait_exit(process), 0)


class NetworkMonitor(unittest.TestCase):
    """GNetworkMonitor (here reading a stand-in desktop portal) reports the network back:
    the window tries again at once instead of waiting out its delay."""

    def test_network_back_starts_a_try(self):
        desktop = desktop_with()
        portal = NetworkPortal(desktop)
        try:
            desktop.fixture.down = True
            process = desktop.start(**NetworkPortal.env())
            window = desktop.wait_window(process)
            # Tries 2 and then 4 seconds apart; after the 4-second gap the next comes 8
            # seconds later.
            self.assertTrue(desktop.fixture.wait_gap(3.5, 40), desktop.fixture.connection_times)
            time.sleep(1.5)
            desktop.fixture.down = False
            portal.up()
            back = time.monotonic()
            self.assertEqual(desktop.fixture.wait_report("location", 4),
                             "https://%s%s" % (APP_HOST, e2e_test.START_PATH))
            sys.stderr.write("loaded %.1f s after the monitor reported the network back\n"
                             % (time.monotonic() - back))
            desktop.close_window(window)
            self.assertEqual(wait_exit(process), 0, read_stderr(process)[-4000:])
        finally:
            portal.close()
            desktop.shut()


class CertificateFailure(unittest.TestCase):
    """A server whose certificate is not trusted gets the page with a sentence of its own,
    and no tries: there is no way through."""

    def test_untrusted_certificate(self):
        desktop = desktop_with()
        try:
            process = desktop.start(QV_E2E_CERT_HOSTS=FOREIGN_HOST, **accessibility_on(desktop))
            window = desktop.wait_window(process)
            found = wait_probe(desktop)
            self.assertTrue(found["found"], found)
            texts = " ".join(found["texts"])
            self.assertIn("QUARVEL cannot verify that it is talking to its own server", texts)
            self.assertNotIn("tries again", texts)
            self.assertEqual(desktop.fixture.requested("https", APP_HOST, "/"), [])
            seen = desktop.fixture.connections
            time.sleep(7)  # past the first two tries of a network failure
            self.assertEqual(desktop.fixture.connections, seen)
            desktop.close_window(window)
            self.assertEqual(wait_exit(process), 0)
        finally:
            desktop.shut()


class ForeignOffline(unittest.TestCase):
    """The product's offline page speaks for the application's own server only: a foreign
    page that cannot be reached at top level keeps the engine's own error, under no product
    name, and its host is never tried again; the application's own page still comes."""

    def test_unreachable_foreign_page(self):
        desktop = desktop_with()
        fixture = desktop.fixture
        try:
            fixture.down = True
            process = desktop.start(**accessibility_on(desktop))
            window = desktop.wait_window(process)
            own = wait_probe(desktop)
            self.assertTrue(own["found"], own)
            self.assertIn("QUARVEL cannot reach its server", " ".join(own["texts"]))
            fixture.down = False  # the page's own tries bring the application
            fixture.wait_report("location", 30)

            fixture.unreachable.add(UNREACHABLE_HOST)
            fixture.act("goto-unreachable")
            self.assertTrue(fixture.wait_connections(1, 20, host=UNREACHABLE_HOST))
            # The network layer's own repeats of the request end at once; a network failure
            # of the application's own gets its first try 2 seconds later, the next 4 after.
            time.sleep(1.5)
            tried = fixture.host_connections[UNREACHABLE_HOST]
            time.sleep(6)
            self.assertEqual(fixture.host_connections[UNREACHABLE_HOST], tried,
                             "the foreign host was tried again")
            seen = probe(desktop)
            self.assertNotIn("error", seen)
            self.assertFalse(seen["found"], seen)
            self.assertNotIn("cannot reach its server", " ".join(seen["texts"]))
            desktop.close_window(window)
            self.assertEqual(wait_exit(process), 0, read_stderr(process)[-4000:])
        finally:
            desktop.shut()


class PrivateProfile(unittest.TestCase):
    """Under the usual umask 022 the profile and cache folders are the user's alone, and
    so is every file in them; a folder open to others from before is closed."""

    def test_modes(self):
        desktop = desktop_with()
        old = os.umask(0o022)
        try:
            cache = os.path.join(desktop.cache_home, "com.quarvel.desktop")
            os.makedirs(cache, mode=0o755)
            os.chmod(cache, 0o755)
            process = desktop.start()
            window = desktop.wait_window(process)
            desktop.fixture.wait_report("cookie")
            desktop.fixture.act("set-cookie")
            self.assertEqual(desktop.fixture.wait_report("cookie-set"), "qv_e2e=kept")
            desktop.close_window(window)
            self.assertEqual(wait_exit(process), 0)

            data = os.path.join(desktop.data_home, "com.quarvel.desktop")
            for folder in (data, cache):
                self.assertEqual(stat.S_IMODE(os.stat(folder).st_mode), 0o700, folder)
            names = []
            for folder in (data, cache):
                for root, dirs, files in os.walk(folder):
                    for name in dirs + files:
                        path = os.path.join(root, name)
                        names.append(os.path.relpath(path, folder))
                        mode = stat.S_IMODE(os.lstat(path).st_mode)
                        self.assertEqual(mode & 0o077, 0, "%s is %o" % (path, mode))
            self.assertIn("cookies.sqlite", names)
        finally:
            os.umask(old)
            desktop.shut()


class DialogsRun(e2e_test.ProgramRun):
    """Tests that share one run of the program on pages-offline/app/index.html."""

    @classmethod
    def make_desktop(cls):
        return desktop_with()

    @classmethod
    def program_env(cls):
        if not TOUCH_TAP:
            return {}
        return {"GTK_MODULES": TOUCH_TAP, "QV_E2E_TAP": os.path.join(cls.desktop.folder, "tap")}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.fixture.wait_report("frame")

    def tap(self, x, y):
        """Taps the page at (x, y) with a finger, through the module's file."""
        path = os.path.join(self.desktop.folder, "tap")
        with open(path + ".new", "w") as f:
            f.write("%d %d" % (x, y))
        os.rename(path + ".new", path)  # whole, or not at all, when the module reads it
        deadline = time.monotonic() + 15
        while os.path.exists(path):
            self.assertLess(time.monotonic(), deadline, "the tap was not taken")
            time.sleep(0.05)
        self.desktop.last_input = time.monotonic()


class PageDialogs(DialogsRun):
    """Dialogs a page opens are dialogs of the main window; the print dialog only after
    the user's gesture."""

    def setUp(self):
        if self.others():  # left open by a test that failed
            self.close_dialog(None)

    def others(self):
        return [w for w in self.desktop.visible_windows() if w != self.window]

    def wait_dialog(self, timeout=15):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.others()
            if found:
                return found[0]
            time.sleep(0.1)
        self.fail("no dialog appeared")

    def close_dialog(self, dialog):
        # A dialog still setting itself up (the file chooser reads its folders; slowly in
        # a sanitizer build) may miss the first Escape, or show a second window of its
        # own: press Escape in each until none is left.
        deadline = time.monotonic() + 30
        while self.others() and time.monotonic() < deadline:
            for window in self.others() or [dialog]:
                self.desktop.x("xdotool", "windowfocus", "--sync", window)
                self.desktop.x("xdotool", "key", "Escape")
            pressed = time.monotonic()
            while self.others() and time.monotonic() < min(pressed + 3, deadline):
                time.sleep(0.1)
        self.assertEqual(self.others(), [])

    def test_dialogs_belong_to_the_window(self):
        # (what is clicked, its left edge on the page, whether the dialog must be modal)
        cases = [("print", 0, True), ("file", 220, False), ("color", 440, False)]
        main = int(self.window)
        for target, left, modal in cases:
            with self.subTest(target=target):
                self.desktop.x("xdotool", "mousemove", str(ORIGIN[0] + left + 100),
                               str(ORIGIN[1] + 50), "click", "1")
                dialog = self.wait_dialog()
                transient = self.desktop.x("xprop", "-id", dialog, "WM_TRANSIENT_FOR").stdout
                match = re.search(r"window id # (0x[0-9a-f]+)", transient)
                self.assertTrue(match, transient)
                self.assertEqual(int(match.group(1), 16), main)
                state = self.desktop.x("xprop", "-id", dialog, "_NET_WM_STATE").stdout
                if modal:
                    self.assertIn("_NET_WM_STATE_MODAL", state)
                self.close_dialog(dialog)

    def test_one_tap_opens_one_dialog(self):
        # A tap is two reports of the user's input from its document: its touchstart's, then
        # that of the pointerdown and mousedown the engine makes of it, stamped later (a
        # click's are one report: its pointerdown and mousedown share their time stamp).
        # What the first allowed uses the act up for the second; each tap is a new act.
        if not TOUCH_TAP:
            self.skipTest("QV_E2E_TOUCH_TAP not set")
        for tap in range(2):
            with self.subTest(tap=tap):
                said = len(read_stderr(self.program))
                mark = self.fixture.mark()
                self.tap(660 + 100, 50)
                dialog = self.wait_dialog()
                try:
                    self.fixture.wait_report("one-tap", after=mark)
                    time.sleep(2)  # time for the second dialog, if there were one
                    names = [self.desktop.x("xdotool", "getwindowname", w).stdout.strip()
                             for w in self.others()]
                    self.assertEqual(self.probes("dialog opened", said), ["file chooser"],
                                     names)
                    self.assertEqual(len(names), 1, names)
                finally:
                    self.close_dialog(dialog)

    def probes(self, name, said):
        return e2e_test.HostilePages.probes(self, name, said)

    def test_no_print_without_a_gesture(self):
        for action in ("frame-print", "print-now"):
            with self.subTest(action=action):
                self.desktop.wait_input_over(5.5)  # past the last click's gesture
                self.assertEqual(self.fixture.ask(action), "returned")
                time.sleep(1)
                self.assertEqual(self.others(), [])


class PageDialogsClose(DialogsRun):
    """A run of the program of its own, as closing the window ends it."""

    def test_close(self):
        self.desktop.close_window(self.window)
        self.assertEqual(wait_exit(self.program), 0, read_stderr(self.program)[-4000:])


class AuthenticationPrompt(unittest.TestCase):
    """The engine asks for a name and password inside the window (a panel over the page,
    kept as a screenshot), not in a window of its own."""

    def test_prompt_inside_the_window(self):
        desktop = desktop_with()
        try:
            process = desktop.start()
            window = desktop.wait_window(process)
            desktop.fixture.wait_report("location")
            desktop.fixture.act("goto-auth")
            deadline = time.monotonic() + 20
            while not desktop.fixture.requested("https", APP_HOST, "/auth"):
                self.assertLess(time.monotonic(), deadline, "the page did not ask for /auth")
                time.sleep(0.1)
            time.sleep(2)  # time for a window to appear, if one would
            self.assertEqual(desktop.visible_windows(), [window])
            if SHOTS:
                desktop.x("import", "-window", window, os.path.join(SHOTS, "auth-prompt.png"))
            desktop.close_window(window)
            self.assertEqual(wait_exit(process), 0)
        finally:
            desktop.shut()


class PinchZoom(unittest.TestCase):
    """A touchpad pinch on a real web view zooms the page; with the shell's guard on the
    view it stays at its own scale (pinch_probe.cpp)."""

    def test_pinch(self):
        probe = os.environ.get("QV_E2E_PINCH_PROBE")
        if not probe:
            self.skipTest("QV_E2E_PINCH_PROBE not set")
        desktop = Desktop()
        try:
            for mode, zoomed in (("plain", True), ("guarded", False)):
                with self.subTest(mode=mode):
                    result = subprocess.run([probe, mode], env=desktop.env(), capture_output=True,
                                            text=True, timeout=60)
                    self.assertEqual(result.returncode, 0, result.stderr[-2000:])
                    scale = float(result.stdout.strip())
                    if zoomed:
                        self.assertGreater(scale, 1.2)
                    else:
                        self.assertEqual(scale, 1.0)
        finally:
            desktop.shut()


if __name__ == "__main__":
    e2e_test.main()
