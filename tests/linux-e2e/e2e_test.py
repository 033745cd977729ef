"""End-to-end tests of the Linux edition: the real program (built against the test
configuration and the test build of the GTK backend) in an Xvfb display with its own
session bus, a local network (fixture.py) and a recording URL handler registered through
XDG's own files. Run one class per CTest test:

    python3 e2e_test.py <program> <x11-close helper> <TestClass>

The tests of a class run in an order shuffled with the seed QV_E2E_SEED (a random one
when unset; printed first): main() below.
"""

import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from fixture import APP_HOST, AUTH_REALM, FOREIGN_HOST, Fixture

PROGRAM = None
CLOSE_HELPER = None
HERE = os.path.dirname(os.path.abspath(__file__))
SCREEN = (1920, 1080)
START_PATH = "/?utm_source=desktop&utm_medium=windows"
FAIL_FAST_STATUS = 70
SCHEMES = ("http", "https", "mailto", "tel", "whatsapp")
# A window's hand-off limits, as the build defines them (qv_handoff_limits).
LIMITS = json.loads(open(os.environ["QV_HANDOFF_LIMITS"], encoding="utf-8").read())
BURST = int(LIMITS["BURST"])
# What xdotool does as the user: WebKit carries the gesture over to what the page's
# scripts start within a second of it.
INPUT = ("click", "key", "keydown", "keyup", "type")


def children_of(pids):
    """Every live descendant of `pids`."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                parents.setdefault(int(fields[1]), []).append(int(entry))
            except OSError:
                pass
    found, todo = [], list(pids)
    while todo:
        for child in parents.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def end_processes(pids):
    """Ends the given processes and everything they started, by process id."""
    pids = [p for p in pids if p]
    everything = pids + children_of(pids)
    for sig in (signal.SIGTERM, signal.SIGKILL):
        for pid in everything:
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline and any(alive(p) for p in everything):
            time.sleep(0.05)


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def without_session(environment):
    """The environment less what names the user's own desktop session."""
    return {k: v for k, v in environment.items()
            if not k.startswith(("XDG_", "DBUS_", "WAYLAND_", "QV_E2E_"))}


def built_with_address_sanitizer(program):
    with open(program, "rb") as f:
        return b"__asan_init" in f.read()


class Desktop:
    """A display, a session bus, the fixture network, fresh XDG folders and a recording
    handler for every scheme the program hands off."""

    def __init__(self, pages=None):
        self.folder = tempfile.mkdtemp(prefix="qv-e2e-")
        self.started = []
        read_fd, write_fd = os.pipe()
        # No reset when the last client goes: a program started while the server resets
        # (after the tests' own xdotool calls) cannot open the display.
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % SCREEN,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            self.display = ":" + f.readline().strip()
        self.started.append(self.xvfb.pid)
        # The services the bus starts (the accessibility bus among them) get this desktop's
        # display and runtime folder: without one they would put their sockets in a folder
        # that every test on the machine shares (~/.cache/at-spi).
        self.runtime = os.path.join(self.folder, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        self.bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            env=dict(without_session(os.environ), DISPLAY=self.display,
                     XDG_RUNTIME_DIR=self.runtime),
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
            start_new_session=True)
        self.started.append(self.bus.pid)
        self.bus_address = self.bus.stdout.readline().strip()
        self.fixture = Fixture(self.folder, pages) if pages else Fixture(self.folder)
        self.record = os.path.join(self.folder, "opened.jsonl")
        self.data_home = os.path.join(self.folder, "data", "not", "yet", "there")
        self.cache_home = os.path.join(self.folder, "cache")
        self.last_input = None
        self._register_recorder()

    def _register_recorder(self):
        handlers = os.path.join(self.folder, "handlers")
        os.makedirs(os.path.join(handlers, "applications"))
        desktop = "qv-e2e-recorder.desktop"
        mime = ";".join("x-scheme-handler/" + s for s in SCHEMES) + ";"
        with open(os.path.join(handlers, "applications", desktop), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=QUARVEL test recorder\n"
                    "Exec=%s %s %s %%u\nMimeType=%s\nNoDisplay=true\n"
                    % (sys.executable, os.path.join(HERE, "recorder.py"), self.record, mime))
        self.config_home = os.path.join(self.folder, "config")
        os.makedirs(self.config_home)
        # The user's documents folder, where printing to a file puts its file by default.
        self.documents = os.path.join(self.folder, "documents")
        os.makedirs(self.documents)
        with open(os.path.join(self.config_home, "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOCUMENTS_DIR="%s"\n' % self.documents)
        with open(os.path.join(self.config_home, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n")
            for scheme in SCHEMES:
                f.write("x-scheme-handler/%s=%s\n" % (scheme, desktop))
        self.data_dirs = handlers + ":/usr/local/share:/usr/share"

    def env(self, **overrides):
        env = without_session(os.environ)
        env.update({
            "DISPLAY": self.display,
            "XDG_RUNTIME_DIR": self.runtime,
            "DBUS_SESSION_BUS_ADDRESS": self.bus_address,
            "NO_AT_BRIDGE": "1",
            "GTK_A11Y": "none",
            "XDG_DATA_HOME": self.data_home,
            "XDG_CACHE_HOME": self.cache_home,
            "XDG_CONFIG_HOME": self.config_home,
            "XDG_DATA_DIRS": self.data_dirs,
            "QV_E2E_PROXY": self.fixture.proxy_url,
            "QV_E2E_CERT": self.fixture.cert,
            "QV_E2E_CERT_HOSTS": "%s,%s" % (APP_HOST, FOREIGN_HOST),
        })
        for key, value in overrides.items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        return env

    def start(self, **overrides):
        """Starts the program; its standard error goes to the file process.stderr_path
        (a pipe nobody reads could fill up and stall it)."""
        self.runs = getattr(self, "runs", 0) + 1
        stderr_path = os.path.join(self.folder, "stderr-%d.txt" % self.runs)
        with open(stderr_path, "w") as stderr:
            process = subprocess.Popen([PROGRAM], env=self.env(**overrides),
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=stderr, start_new_session=True)
        process.stderr_path = stderr_path
        self.started.append(process.pid)
        return process

    def x(self, *command):
        try:
            return subprocess.run(command, env=self.env(), capture_output=True, text=True)
        finally:
            if command[0] == "xdotool" and any(word in INPUT for word in command):
                self.last_input = time.monotonic()

    def wait_input_over(self, seconds=1.5):
        """Waits until the gesture of the last click or key has run out."""
        if self.last_input is not None:
            time.sleep(max(0, self.last_input + seconds - time.monotonic()))

    def visible_windows(self, name="."):
        """The visible windows whose title matches name, less override-redirect ones: a
        tooltip (WebKit's "No file chosen" under the pointer over a file input) is such a
        window and carries the program's name, but no window or dialog of the program is."""
        found = self.x("xdotool", "search", "--onlyvisible", "--name", name).stdout.split()
        return [window for window in found
                if "Override Redirect State: no" in self.x("xwininfo", "-id", window).stdout]

    def windows(self):
        return self.visible_windows("^QUARVEL$")

    def wait_window(self, process, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and process.poll() is None:
            found = self.windows()
            if found:
                return found[0]
            time.sleep(0.1)
        raise AssertionError("no window titled QUARVEL appeared (status %r); stderr:\n%s"
                             % (process.poll(), read_stderr(process)[-4000:]))

    def click(self, window, x, y, times=1, delay_ms=100):
        """Primary-button clicks at (x, y) of the window's client area, as the user's."""
        self.x("xdotool", "mousemove", "--window", window, str(x), str(y), "click",
               "--repeat", str(times), "--delay", str(delay_ms), "1")

    def close_window(self, window):
        result = self.x(CLOSE_HELPER, window)
        if result.returncode != 0:
            raise AssertionError("cannot close the window: " + result.stderr)

    def opened(self):
        """Every address the recording handler was started with, in order."""
        if not os.path.exists(self.record):
            return []
        with open(self.record, encoding="utf-8") as f:
            return [address for line in f for address in json.loads(line)]

    def forget_opened(self):
        for record in (self.record, self.record + ".umask"):
            if os.path.exists(record):
                os.remove(record)

    def wait_allowance(self):
        """Waits until the window's hand-off allowance is full: it refills so many a second
        up to a burst, so that long after the last hand-off the handler recorded."""
        full = LIMITS["BURST"] / LIMITS["PER_SECOND"]
        if os.path.exists(self.record):
            time.sleep(max(0, os.stat(self.record).st_mtime + full - time.time()))

    def wait_opened(self, address, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if address in self.opened():
                return
            time.sleep(0.1)
        raise AssertionError("%r was not handed to the handler; it got %r"
                             % (address, self.opened()))

    def shut(self):
        self.fixture.close()
        end_processes(self.started)
        for process in (self.xvfb, self.bus):
            process.wait()
        self.bus.stdout.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def read_stderr(process):
    with open(process.stderr_path) as f:
        return f.read()


def wait_exit(process, timeout=15):
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        raise AssertionError("the program did not end")
    return process.returncode


class ProgramRun(unittest.TestCase):
    """Tests that share one run of the program, up at the start page."""

    @classmethod
    def make_desktop(cls):
        return Desktop()

    @classmethod
    def setUpClass(cls):
        cls.desktop = cls.make_desktop()
        cls.addClassCleanup(cls.desktop.shut)
        cls.fixture = cls.desktop.fixture
        cls.program = cls.desktop.start(**cls.program_env())
        cls.window = cls.desktop.wait_window(cls.program)
        cls.fixture.wait_report("location")

    @classmethod
    def program_env(cls):
        """What the program's environment has beyond the desktop's."""
        return {}

    @classmethod
    def tearDownClass(cls):
        status = cls.program.poll()
        if status not in (None, 0):
            # The program died under the tests: what it said is the first thing to read.
            sys.stderr.write("the program ended with status %r; its standard error:\n%s\n"
                             % (status, read_stderr(cls.program)[-8000:]))

    def start_afresh(self):
        """The start page loaded again with all its frames, no gesture of the user's left
        over, the hand-off allowance full and nothing handed off yet; the fixture's records
        begin here."""
        self.desktop.wait_input_over()
        self.desktop.wait_allowance()
        self.fixture.restart(START_PATH)
        self.fixture.wait_report("loaded")
        self.desktop.forget_opened()


class BorrowedActs(ProgramRun):
    """The user's act belongs to the document the input landed in: a frame of another
    origin that the user never clicked does not take the window with it from its focus or
    blur handler, and a frame of the application's origin inside a frame of another origin
    is a frame, not the application."""

    FRAMEBUSTING = ("cancelled a navigation of the window that a frame of another origin "
                    "started without the user")

    def setUp(self):
        self.start_afresh()

    def probes(self, name, said=0):
        return HostilePages.probes(self, name, said)

    def assert_window_kept(self, taken_by, said):
        self.assertEqual(self.fixture.ask("still-here"), "https://%s%s" % (APP_HOST, START_PATH))
        self.assertEqual(self.fixture.requested("https", FOREIGN_HOST,
                                                "/landing.html?taken-by=" + taken_by), [])
        self.assertEqual(self.desktop.opened(), [])
        stderr = read_stderr(self.program)[said:]
        self.assertEqual(stderr.count(self.FRAMEBUSTING), 1, stderr)

    def test_a_frame_cannot_take_the_window_in_the_users_tab_or_click_elsewhere(self):
        # Tab in the application's field moves the focus into the frame (its focus handler
        # runs in that key press); a click back on the field takes it out (its blur handler
        # runs in that click).
        for i, on in enumerate(("focus", "blur")):
            with self.subTest(handler=on):
                if i:
                    self.start_afresh()
                said, mark = len(read_stderr(self.program)), self.fixture.mark()
                self.fixture.act("steal-" + on)
                self.fixture.wait_report("steal-frame", after=mark)
                self.desktop.click(self.window, 1280 - 100, 30)  # the application's field
                self.desktop.x("xdotool", "key", "Tab")
                self.fixture.wait_report("steal.focused", after=mark)
                if on == "blur":
                    self.desktop.click(self.window, 1280 - 100, 30)
                time.sleep(2)
                self.assert_window_kept(on, said)

    def test_a_frame_opens_no_chooser_in_the_users_tab_elsewhere(self):
        # The user clicks the application's own colour input: its picker opens (Escape
        # closes it). A frame's focus handler, in the Tab the user pressed in the
        # application's field, clicks its own file or colour input: nothing opens.
        said = len(read_stderr(self.program))
        self.fixture.ask("own-color")
        self.desktop.click(self.window, 1280 - 100, 200)
        deadline = time.monotonic() + 15
        while self.desktop.visible_windows() == [self.window]:
            self.assertLess(time.monotonic(), deadline,
                            "no colour picker: %r" % read_stderr(self.program)[said:])
            time.sleep(0.1)
        self.assertEqual(self.probes("dialog opened", said), ["colour picker"])
        for dialog in [w for w in self.desktop.visible_windows() if w != self.window]:
            self.desktop.x("xdotool", "windowfocus", "--sync", dialog, "key", "Escape")
        for kind in ("file", "color"):
            with self.subTest(chooser=kind):
                self.start_afresh()
                said, mark = len(read_stderr(self.program)), self.fixture.mark()
                self.fixture.act("steal-" + kind)
                self.fixture.wait_report("steal-frame", after=mark)
                self.desktop.click(self.window, 1280 - 100, 30)
                self.desktop.x("xdotool", "key", "Tab")
                self.fixture.wait_report("steal.focused", after=mark)
                time.sleep(2)
                self.assertEqual(self.desktop.visible_windows(), [self.window])
                self.assertEqual(self.probes("dialog opened", said), [])
                self.assertEqual(len(self.probes("dialog refused", said)), 1)

    def test_an_application_frame_in_a_foreign_frame_is_a_frame(self):
        # Without the user it hands off an http address and then takes the window.
        said, mark = len(read_stderr(self.program)), self.fixture.mark()
        self.fixture.act("nest-frame")
        self.fixture.wait_report("nested.done", after=mark, timeout=30)
        time.sleep(1)
        self.assert_window_kept("nested", said)
        # Once it is gone, the application's own script navigates the window again.
        self.fixture.act("remove-frames")
        self.fixture.act("goto-foreign")
        self.assertEqual(self.fixture.wait_report("foreign.flag", after=mark), "undefined")


class MainWindow(ProgramRun):
    """One run of the program: the window, the pages in it, links, the bridge."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # What the program opened by itself, before the tests steered the window.
        cls.at_start = cls.fixture.snapshot()

    def setUp(self):
        self.start_afresh()

    def wait_for(self, condition, timeout=10):
        deadline = time.monotonic() + timeout
        while not condition():
            if time.monotonic() > deadline:
                self.fail("timed out")
            time.sleep(0.1)

    def test_window_geometry(self):
        info = self.desktop.x("xwininfo", "-id", self.window).stdout
        value = lambda name: int(re.search(name + r":\s+(-?\d+)", info).group(1))
        self.assertEqual((value("Width"), value("Height")), (1280, 840))
        # No window manager here: the work area is the whole screen and there is no frame.
        self.assertEqual((value("Absolute upper-left X"), value("Absolute upper-left Y")),
                         ((SCREEN[0] - 1280) // 2, (SCREEN[1] - 840) // 2))
        hints = self.desktop.x("xprop", "-id", self.window, "WM_NORMAL_HINTS").stdout
        self.assertIn("program specified minimum size: 420 by 640", hints)
        self.assertNotIn("maximum size", hints)
        name = self.desktop.x("xprop", "-id", self.window, "_NET_WM_NAME").stdout
        self.assertIn('"QUARVEL"', name)

    def test_start_page_and_flag(self):
        self.assertTrue(self.at_start.requested("https", APP_HOST, START_PATH))
        self.assertEqual(self.at_start.wait_report("location"),
                         "https://%s%s" % (APP_HOST, START_PATH))
        self.assertEqual(self.fixture.wait_report("flag"), "boolean:true")
        # The page script and the shell's scripts run in top-level documents only.
        for frame in ("same-frame", "cross-frame"):
            self.assertEqual(self.fixture.wait_report(frame + ".flag"), "undefined")
            self.assertEqual(self.fixture.wait_report(frame + ".bridge"), "undefined")

    def test_bridge_refusals(self):
        self.fixture.act("bridge")
        acl = "rejected:Command %s not allowed by ACL"
        self.assertEqual(self.fixture.wait_report("bridge.opener"), acl % "opener.open_address")
        self.assertEqual(self.fixture.wait_report("bridge.window"), acl % "window.set_title")
        self.assertEqual(self.fixture.wait_report("bridge.app"),
                         "rejected:Command reticulate_splines not found")
        self.assertEqual(self.fixture.wait_report("bridge.title"), "QUARVEL test app")

    def test_frames_cannot_reach_the_bridge(self):
        self.assertEqual(self.fixture.wait_report("cross-frame.handler"), "undefined")
        self.assertEqual(self.fixture.wait_report("cross-frame.parent-bridge"), "SecurityError")
        self.fixture.act("frame-forge")
        self.assertEqual(self.fixture.wait_report("cross-frame.forged-answer"), "no")
        shot = os.environ.get("QV_E2E_SCREENSHOT")
        if shot and shutil.which("import"):  # the page with its frames, for people to see
            self.desktop.x("import", "-window", "root", shot)

    def test_browser_settings(self):
        # Media may start with sound without a gesture.
        self.assertIn(self.fixture.ask("autoplay"), ("playing", "pending"))
        # Ctrl with plus or the wheel does not zoom; F12 and Ctrl+Shift+I open no inspector.
        before = self.fixture.ask("zoom-state")
        x, y = SCREEN[0] // 2, SCREEN[1] // 2
        self.desktop.x("xdotool", "mousemove", str(x), str(y), "click", "1")
        self.desktop.x("xdotool", "windowfocus", "--sync", self.window)
        self.desktop.x("xdotool", "key", "ctrl+plus", "ctrl+equal", "ctrl+plus")
        for _ in range(3):
            self.desktop.x("xdotool", "keydown", "ctrl", "click", "4", "keyup", "ctrl")
        self.desktop.x("xdotool", "key", "F12", "ctrl+shift+i")
        time.sleep(1.5)
        self.assertEqual(self.fixture.ask("zoom-state"), before)
        self.assertEqual(self.desktop.visible_windows(), [self.window])

    def test_hand_offs(self):
        cases = [
            ("click-foreign", "https://%s/landing.html" % FOREIGN_HOST),
            ("window-open", "https://%s/popup.html" % FOREIGN_HOST),
            ("window-open-later", "https://%s/later.html" % FOREIGN_HOST),
            ("click-mail", "mailto:someone@example.com?subject=hello"),
            ("click-tel", "tel:+491234567"),
        ]
        for number, (action, address) in enumerate(cases):
            with self.subTest(action=action):
                # More hand-offs than a burst at once would be rate limited; a fast machine
                # makes them all within the time the allowance takes to refill by one.
                if number and number % LIMITS["BURST"] == 0:
                    self.desktop.wait_allowance()
                self.fixture.act(action)
                self.desktop.wait_opened(address)
        # An http address the user navigates to with a click is handed off, and so is one
        # the application's own document navigates to by itself.
        self.desktop.wait_allowance()  # the hand-offs above used the burst allowance
        self.desktop.click(self.window, 1280 - 100, 840 - 30)
        self.desktop.wait_opened("http://%s/clicked.html" % FOREIGN_HOST)
        self.fixture.act("goto-http")
        self.desktop.wait_opened("http://%s/plain.html" % FOREIGN_HOST)
        self.assertEqual(self.fixture.wait_report("window-open"), "null")
        self.assertEqual(self.fixture.ask("still-here"),
                         "https://%s%s" % (APP_HOST, START_PATH))
        # Hand-off navigations and cancelled ones never reach the network.
        self.assertEqual(self.fixture.requested("https", APP_HOST, "/__qv_external"), [])
        self.assertEqual(self.fixture.requested("http", FOREIGN_HOST, "/plain.html"), [])
        self.assertEqual(self.fixture.requested("http", FOREIGN_HOST, "/clicked.html"), [])
        self.assertEqual(self.fixture.requested("https", FOREIGN_HOST, "/landing.html"), [])

    def test_frame_navigations_are_not_judged(self):
        self.fixture.wait_report("cross-frame.parent-bridge")  # the frame is listening
        self.assertEqual(self.fixture.ask("frame-https", "frame2"), "loaded")
        before = self.desktop.opened()
        # A plain http page in a frame of an https page is the engine's matter (mixed
        # content); it is not handed off.
        self.fixture.act("frame-http")
        # A frame's navigation to the hand-off path earns nothing without the user: it is
        # cancelled outright.
        self.fixture.act("frame-handoff")
        time.sleep(2)
        self.assertEqual(self.fixture.requested("https", APP_HOST, "/__qv_external?u="), [])
        self.assertEqual(self.desktop.opened(), before)
        # Nor is the page's own http frame (loaded with the page).
        self.assertNotIn("http://%s/frame-plain.html" % FOREIGN_HOST, self.desktop.opened())
        self.assertEqual(self.fixture.ask("still-here"),
                         "https://%s%s" % (APP_HOST, START_PATH))

    def test_foreign_page_in_the_window(self):
        self.fixture.act("goto-foreign")
        self.assertEqual(self.fixture.wait_report("foreign.flag"), "undefined")
        acl = "rejected:Command %s not allowed by ACL"
        self.assertEqual(self.fixture.wait_report("foreign.bridge.app"), acl % "reticulate_splines")
        self.assertEqual(self.fixture.wait_report("foreign.bridge.opener"),
                         acl % "opener.open_address")


class MainWindowClose(ProgramRun):
    """A run of the program of its own, as closing the window ends it."""

    def test_close(self):
        self.desktop.close_window(self.window)
        self.assertEqual(wait_exit(self.program), 0)
        self.assertEqual(self.desktop.windows(), [])
        # Nothing is left connected to, or disconnected from, a destroyed widget.
        self.assertNotRegex(read_stderr(self.program), r"GLib-GObject-(WARNING|CRITICAL)")


def rss_kib(pid):
    """The resident memory of a process; none for one that has ended but is not yet
    reaped (its status has no VmRSS line)."""
    with open("/proc/%d/status" % pid) as f:
        found = re.search(r"VmRSS:\s+(\d+)", f.read())
    return int(found.group(1)) if found else 0


def web_processes_kib(program):
    """The resident memory of all the program's web processes together: WebKit may keep a
    spare one beside the one that shows the page."""
    total, found = 0, False
    for pid in children_of([program.pid]):
        try:
            with open("/proc/%d/comm" % pid) as f:
                if not f.read().startswith("WebKitWebProces"):
                    continue
            total += rss_kib(pid)
            found = True
        except OSError:  # ended meanwhile
            pass
    if not found:
        raise AssertionError("no web process")
    return total


class HostilePages(ProgramRun):
    """Pages of a foreign origin in frames of the application's page try to steer the
    hand-off without the user: none of them hands anything off, and what they cost does
    not stay. What the user does in a frame is handed off, at a bounded rate."""

    def setUp(self):
        self.start_afresh()

    def assert_nothing_opened(self):
        time.sleep(1)
        self.assertEqual(self.desktop.opened(), [])

    def test_attacks_hand_off_nothing(self):
        # (action, report that says the attack is over)
        attacks = [
            ("hostile-redirects", "location"),  # the page's slow reload is in
            ("hostile-schemes", "hostile.schemes"),
            ("hostile-top", "hostile.top"),
            ("hostile-frames", "hostile.frames"),
        ]
        for action, done in attacks:
            with self.subTest(attack=action):
                self.fixture.ask(action, done, timeout=60)
                self.assert_nothing_opened()
                self.fixture.act("remove-hostile")
        # The attacks ran: redirects were answered. A frame's navigation to the hand-off
        # path, which earns nothing, never even loads in the frame.
        self.assertTrue(self.fixture.requested("https", FOREIGN_HOST, "/__redirect"))
        self.assertEqual(self.fixture.requested("https", APP_HOST, "/__qv_external?u=https%3A%2F%2Fevil.example%2Fframe"), [])
        # The top-level document was never taken away, and no hand-off reached the network.
        self.assertEqual(self.fixture.requested("https", APP_HOST, "/__qv_external?u=https%3A%2F%2Fevil.example%2Fx"), [])
        self.assertEqual(self.fixture.requested("http", "evil.example", "/"), [])
        self.assertRegex(self.fixture.ask("still-here"),
                         r"^https://%s/\?delay=4000&from=\d+$" % re.escape(APP_HOST))

    def attack_memory(self, attack):
        self.fixture.ask("hostile-" + attack, "hostile." + attack, timeout=120)
        self.fixture.act("remove-hostile")
        time.sleep(12)  # held entries are forgotten after 10 s

    def test_memory_returns(self):
        if built_with_address_sanitizer(PROGRAM):
            # ASan keeps freed memory in quarantine and makes the attack's thousand 200 KB
            # navigations cost gigabytes: the figures would say nothing about the program,
            # and the program left behind is too slow for the tests after this one.
            self.skipTest("memory is not measured in an AddressSanitizer build")
        # What the web process holds for the shell is bounded and forgotten. The UI
        # process's figures are printed: WebKit itself keeps some 250 KB of every frame
        # navigation to a 200 KB address, whatever the shell does with it.
        # The engine's own caches grow with the first thousand such navigations and stay
        # (some 190 MB when this runs first): the same navigations to an ordinary page,
        # which the shell holds nothing for, come first.
        said = len(read_stderr(self.program))
        self.attack_memory("memory-plain")
        before = (rss_kib(self.program.pid), web_processes_kib(self.program))
        self.attack_memory("memory")
        after = (rss_kib(self.program.pid), web_processes_kib(self.program))
        print("memory (KiB RSS) UI %d -> %d, web processes %d -> %d"
              % (before[0], after[0], before[1], after[1]), file=sys.stderr)
        self.assert_nothing_opened()
        # The frame that navigates has had no input of the user's: its document reported
        # none of its thousands of 200 KB addresses to the window.
        self.assertEqual(self.probes("frame navigation report", said), [])
        # When the shell held a copy of every such address the web process grew some 200 MB
        # more. What stays now is the engine's own, a few MB (tools/bench/frame_flood.py
        # prints the figures); the bound dates from when the test pages' own polling grew
        # the web process as well (steer.js).
        self.assertLess(after[1] - before[1], 190 * 1024, "web processes")

    def test_frames_world_reaches_only_the_frame_watch(self):
        # The shell's script in every frame has an isolated world of its own: nothing run
        # there, whatever a frame makes it do, can post to the bridge, whose messages are
        # credited to the top-level page. The bridge's world reaches only the bridge.
        expected = {"bridge": "bridge handler object, watch handler undefined",
                    "watch": "bridge handler undefined, watch handler object"}
        for world, reaches in expected.items():
            with self.subTest(world=world):
                seen = self.probes("script world " + world)
                self.assertTrue(seen, "no probe of the %s world" % world)
                self.assertEqual(set(seen), {reaches})

    def test_a_frame_cannot_take_the_window(self):
        before = len(read_stderr(self.program))
        self.fixture.ask("hostile-framebust", "hostile.framebust", timeout=60)
        self.assertEqual(self.fixture.ask("still-here"), "https://%s%s" % (APP_HOST, START_PATH))
        self.assertEqual(self.fixture.requested("https", FOREIGN_HOST, "/landing.html"), [])
        self.assert_nothing_opened()
        # Said once for the page, however many roads the frame tried.
        said = read_stderr(self.program)[before:]
        self.assertEqual(said.count("cancelled a navigation of the window that a frame of "
                                    "another origin started without the user"), 1, said)

    def test_a_click_in_a_frame_may_take_the_window(self):
        self.fixture.ask("top-link-frame")
        mark, said = self.fixture.mark(), len(read_stderr(self.program))
        self.desktop.click(self.window, 150, 75)
        self.assertEqual(self.fixture.wait_report("foreign.flag", after=mark), "undefined")
        self.assertNotIn("cancelled a navigation", read_stderr(self.program)[said:])

    def test_a_foreign_page_in_the_window_hands_off_only_clicks(self):
        self.fixture.act("goto-takeover")
        self.fixture.wait_report("takeover")
        self.assertEqual(self.fixture.wait_report("takeover.done", timeout=30),
                         "https://%s/takeover.html" % FOREIGN_HOST)
        self.assert_nothing_opened()
        self.desktop.click(self.window, 640, 420)
        self.desktop.wait_opened("mailto:taken@example.com")
        time.sleep(1)
        self.assertEqual(self.desktop.opened(), ["mailto:taken@example.com"])

    def test_a_click_is_handed_off_through_a_flood(self):
        # A frame floods the hand-off path without the user; the user's click on a button
        # that navigates the window to http is still handed off. The button is in a frame
        # of another origin, so only the held-back load can tell that it is top-level.
        self.fixture.ask("top-button-frame")
        self.fixture.ask("hostile-flood", "hostile.flood.started", timeout=60)
        self.desktop.click(self.window, 1280 - 100, 840 - 30)
        address = "http://%s/clicked-in-frame.html" % FOREIGN_HOST
        self.desktop.wait_opened(address, timeout=15)
        self.assertEqual(self.desktop.opened(), [address])

    def test_a_frame_cannot_borrow_a_click_elsewhere(self):
        # The user clicks into a frame's field, then elsewhere: the field's blur handler runs
        # inside that click and navigates its frame to mailto:. The click lands in the
        # application's page, or on a mail link in a sibling frame, which is handed off.
        # (where, action, its pages' reports, what the click reports, handed off)
        rows = [
            ("application", "borrow-frame", ["borrow-frame"], "elsewhere", []),
            ("sibling frame", "borrow-frame-sibling", ["borrow-frame", "link-frame"], None,
             ["mailto:frame@example.com"]),
        ]
        for i, (where, action, loaded, clicked, handed_off) in enumerate(rows):
            with self.subTest(elsewhere=where):
                if i:
                    self.start_afresh()
                mark = self.fixture.mark()
                self.fixture.act(action)
                for page in loaded:
                    self.fixture.wait_report(page, after=mark)
                self.desktop.click(self.window, 150, 75)
                self.fixture.wait_report("borrow.focused", after=mark)
                mark = self.fixture.mark()
                self.desktop.click(self.window, 1280 - 100, 75)
                if clicked:
                    self.fixture.wait_report(clicked, after=mark)
                self.fixture.wait_report("borrow.blurred", after=mark)
                for address in handed_off:
                    self.desktop.wait_opened(address)
                time.sleep(1)
                self.assertEqual(self.desktop.opened(), handed_off)

    def test_a_click_in_a_frame_hands_off_once(self):
        self.fixture.act("link-frame")
        self.fixture.wait_report("link-frame")
        self.desktop.click(self.window, 150, 75)
        self.desktop.wait_opened("mailto:frame@example.com")
        time.sleep(1)
        self.assertEqual(self.desktop.opened().count("mailto:frame@example.com"), 1)

    def test_the_page_scripts_hand_offs_still_work(self):
        self.fixture.act("click-foreign")
        self.desktop.wait_opened("https://%s/landing.html" % FOREIGN_HOST)

    def test_a_click_in_a_frame_is_not_its_frames(self):
        # One click in a frame, sixteen frames in it to mail addresses: the click landed in
        # none of them.
        self.fixture.ask("burst-frame")
        mark = self.fixture.mark()
        self.desktop.click(self.window, 100, 840 - 30)
        self.fixture.wait_report("burst-frame.clicked", after=mark)
        self.assert_nothing_opened()

    def test_a_burst_from_one_click_is_rate_limited(self):
        # A foreign page in the window: its click is its own, whichever of its frames uses it.
        self.fixture.act("goto-burst")
        self.fixture.wait_report("burst")
        said = len(read_stderr(self.program))  # setUp left a full allowance
        clicked = time.monotonic()
        self.desktop.click(self.window, 100, 840 - 30)
        # When each hand-off reached the handler: wait for the burst (a slow build takes a
        # while), then until a second passes with no more.
        seen = {}
        while time.monotonic() < clicked + 20:
            now = time.monotonic()
            for address in self.desktop.opened():
                if address.startswith("mailto:burst"):
                    seen.setdefault(address, now)
            if len(seen) >= BURST and now - max(seen.values()) >= 1:
                break
            time.sleep(0.05)
        burst = [a for a in self.desktop.opened() if a.startswith("mailto:burst")]
        stderr = read_stderr(self.program)[said:]
        # The whole burst, then no more than the refill over the time the engine took to ask
        # about the sixteen frames (at most the time from the click to the last arrival).
        span = max(seen.values(), default=clicked) - clicked
        allowed = BURST + int(LIMITS["PER_SECOND"] * span)
        self.assertTrue(BURST <= len(burst) <= allowed,
                        "%r in %.2f s\n%s" % (burst, span, stderr))
        self.assertEqual(len(set(burst)), len(burst))
        lines = [l for l in stderr.splitlines() if "dropping hand-offs" in l]
        # One line for each run of drops: a slow build may let one more through between.
        self.assertTrue(1 <= len(lines) <= 1 + len(burst) - BURST, stderr)

    # ---- sign-in prompts, print dialogs and the umask of what is handed off

    def probes(self, name, said=0):
        """The values of the test build's reports `name` on standard error, from `said` on."""
        prefix = "qv-e2e %s: " % name
        return [line[len(prefix):] for line in read_stderr(self.program)[said:].splitlines()
                if line.startswith(prefix)]

    def dialogs(self):
        return [w for w in self.desktop.visible_windows() if w != self.window]

    def close_dialogs(self):
        deadline = time.monotonic() + 30
        while self.dialogs() and time.monotonic() < deadline:
            for dialog in self.dialogs():
                self.desktop.x("xdotool", "windowfocus", "--sync", dialog, "key", "Escape")
            time.sleep(0.5)
        self.assertEqual(self.dialogs(), [])

    def test_a_frame_of_another_origin_asks_for_no_password(self):
        said = len(read_stderr(self.program))
        self.fixture.ask("hostile-auth", "hostile.auth", timeout=60)
        # The Cancel of a panel, were there one, would let a frame load the page behind it.
        self.desktop.x("xdotool", "windowfocus", "--sync", self.window, "key", "alt+c")
        time.sleep(1)
        self.assertEqual([r for r in self.fixture.reports if r[0] == "auth-page"], [])
        self.fixture.act("remove-hostile")
        space = "https://%s %s" % (FOREIGN_HOST, AUTH_REALM)
        self.assertEqual(self.probes("authentication shown", said), [])
        self.assertGreaterEqual(self.probes("authentication refused", said).count(space), 1)

    def test_the_top_document_asks_for_a_password_once_per_cancel(self):
        said = len(read_stderr(self.program))
        space = "https://%s %s" % (APP_HOST, AUTH_REALM)
        self.fixture.act("goto-auth")
        deadline = time.monotonic() + 20
        while not self.probes("authentication shown", said):
            self.assertLess(time.monotonic(), deadline, "no sign-in panel")
            time.sleep(0.1)
        # The panel's Cancel, by its mnemonic, pressed until the panel is up to take it: the
        # page behind the sign-in loads.
        mark = self.fixture.mark()
        deadline = time.monotonic() + 20
        while True:
            self.desktop.x("xdotool", "windowfocus", "--sync", self.window, "key", "alt+c")
            try:
                loaded = self.fixture.wait_report("auth-page", timeout=0.5, after=mark)
                break
            except AssertionError:
                self.assertLess(time.monotonic(), deadline, "the panel's Cancel did nothing")
        self.assertEqual(loaded, "https://%s/__auth" % APP_HOST)
        # The page behind the sign-in is no other top document: its server naming other
        # realms gets no panel.
        self.fixture.ask("auth-again", "auth.again", timeout=20)
        time.sleep(1)
        self.assertEqual(self.probes("authentication shown", said), [space])
        refused = self.probes("authentication refused", said)
        for realm in ("another realm", "yet another realm"):
            self.assertIn("https://%s %s" % (APP_HOST, realm), refused)

    def test_print_dialogs_from_frames(self):
        # (frame, what the user does in the window, print dialogs): frames that ask to print
        # every 5 ms, and a same-origin frame that asks a moment after a click in it, which
        # comes while the dialog of the user's Ctrl+P, pressed at once, is up.
        rows = [
            ("foreign", ("click",), 0),
            ("foreign", ("key", "shift"), 0),
            ("foreign", ("type", "hello"), 0),
            ("foreign", ("key", "ctrl+p"), 1),
            ("same", ("click",), 1),
            ("same", ("key", "shift"), 0),
            ("later", ("click-frame", "key", "ctrl+p"), 1),
        ]
        framed = None
        for frame, action, expected in rows:
            with self.subTest(frame=frame, action=action):
                if frame != framed:
                    if framed:
                        self.fixture.act("remove-print-poll")
                    self.fixture.ask("print-poll-" + frame, "print-poll")
                    framed = frame
                self.desktop.wait_input_over()
                if action == ("click",):
                    self.desktop.click(self.window, 1100, 40)  # beside the heading
                elif action[0] == "click-frame":
                    # The frame is at the bottom left; the keys follow the click at once.
                    self.desktop.x("xdotool", "mousemove", "--window", self.window, "100",
                                   str(840 - 75), "click", "1", *action[1:])
                else:
                    self.desktop.x("xdotool", "windowfocus", "--sync", self.window, *action)
                if expected:
                    deadline = time.monotonic() + 15
                    while not self.dialogs():
                        self.assertLess(time.monotonic(), deadline, "no print dialog")
                        time.sleep(0.1)
                # Long enough for the gesture to run out and for a second dialog to stack.
                time.sleep(1.5)
                self.assertEqual(len(self.dialogs()), expected)
                self.close_dialogs()

    def test_a_handed_off_program_has_the_umask_the_program_started_with(self):
        started_with = os.umask(0)
        os.umask(started_with)
        if started_with == 0o077:
            self.skipTest("the tests run under the umask the profile keeps: nothing to tell apart")
        self.fixture.act("click-foreign")
        self.desktop.wait_opened("https://%s/landing.html" % FOREIGN_HOST)
        with open(self.desktop.record + ".umask") as f:
            self.assertEqual(f.read().split(), ["%03o" % started_with])


class NoExtension(unittest.TestCase):
    """Without the shell's web-process extension nothing can be held back: frames hand
    off nothing, the page script's hand-offs still work, and the program says so once."""

    def setUp(self):
        self.desktop = Desktop()
        self.fixture = self.desktop.fixture

    def tearDown(self):
        self.desktop.shut()

    def test_frames_hand_off_nothing(self):
        global PROGRAM
        alone = os.path.join(self.desktop.folder, "bin", os.path.basename(PROGRAM))
        os.makedirs(os.path.dirname(alone))
        shutil.copy2(PROGRAM, alone)
        program, PROGRAM = PROGRAM, alone
        try:
            process = self.desktop.start()
        finally:
            PROGRAM = program
        window = self.desktop.wait_window(process)
        self.fixture.wait_report("location")
        for action, done in (("hostile-top", "hostile.top"), ("hostile-frames", "hostile.frames")):
            self.fixture.act(action)
            self.fixture.wait_report(done, timeout=60)
            self.fixture.act("remove-hostile")
        time.sleep(1)
        self.assertEqual(self.desktop.opened(), [])
        self.fixture.act("click-foreign")
        self.desktop.wait_opened("https://%s/landing.html" % FOREIGN_HOST)
        self.desktop.close_window(window)
        self.assertEqual(wait_exit(process), 0)
        # Where the build puts the extension, relative to the programs' folder's parent.
        expected = re.escape("/" + os.environ["QV_NAVIGATION_GUARD"])
        # What the program says, less the test build's probe lines.
        said = "".join(line for line in read_stderr(process).splitlines(keepends=True)
                       if not line.startswith("qv-e2e "))
        self.assertRegex(said,
                         r"^the web-process extension .*%s is missing: [^\n]*\n\Z" % expected)


class Profile(unittest.TestCase):
    """The profile folder is made at first start, and a cookie survives a restart."""

    def setUp(self):
        self.desktop = Desktop()
        self.fixture = self.desktop.fixture

    def tearDown(self):
        self.desktop.shut()

    def test_cookie_survives_restart(self):
        self.assertFalse(os.path.exists(os.path.dirname(self.desktop.data_home)))
        first = self.desktop.start()
        window = self.desktop.wait_window(first)
        self.assertEqual(self.fixture.wait_report("cookie"), "")
        profile = os.path.join(self.desktop.data_home, "com.quarvel.desktop")
        self.assertTrue(os.path.isdir(profile))
        self.assertTrue(os.path.isdir(os.path.join(self.desktop.cache_home, "com.quarvel.desktop")))
        self.fixture.act("set-cookie")
        self.assertEqual(self.fixture.wait_report("cookie-set"), "qv_e2e=kept")
        self.desktop.close_window(window)
        self.assertEqual(wait_exit(first), 0)

        self.fixture.reports.clear()
        second = self.desktop.start()
        window = self.desktop.wait_window(second)
        self.assertEqual(self.fixture.wait_report("cookie"), "qv_e2e=kept")
        self.desktop.close_window(window)
        self.assertEqual(wait_exit(second), 0)


class Theme(unittest.TestCase):
    """The window follows the desktop's colour-scheme preference (here GNOME's setting,
    as no desktop portal runs on the test bus)."""

    def setUp(self):
        self.desktop = Desktop()

    def tearDown(self):
        self.desktop.shut()

    def variant_with(self, scheme):
        keyfile = os.path.join(self.desktop.folder, "settings-" + scheme)
        os.makedirs(os.path.join(keyfile, "glib-2.0", "settings"))
        with open(os.path.join(keyfile, "glib-2.0", "settings", "keyfile"), "w") as f:
            f.write("[org/gnome/desktop/interface]\ncolor-scheme='%s'\n" % scheme)
        shutil.copy(os.path.join(self.desktop.config_home, "mimeapps.list"), keyfile)
        process = self.desktop.start(GSETTINGS_BACKEND="keyfile", XDG_CONFIG_HOME=keyfile)
        window = self.desktop.wait_window(process)
        deadline = time.monotonic() + 5
        while True:
            variant = self.desktop.x("xprop", "-id", window, "_GTK_THEME_VARIANT").stdout
            if "dark" in variant or time.monotonic() > deadline:
                break
            time.sleep(0.2)
        self.desktop.close_window(window)
        self.assertEqual(wait_exit(process), 0)
        return variant

    def test_dark_and_light(self):
        self.assertIn('"dark"', self.variant_with("prefer-dark"))
        self.assertNotIn('"dark"', self.variant_with("default"))


class StartFailures(unittest.TestCase):
    """A failed start prints one line and ends with the fail-fast status, no window."""

    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.shut()

    def test_profile_folder_cannot_be_made(self):
        blocker = os.path.join(self.desktop.folder, "a-file")
        open(blocker, "w").close()
        process = self.desktop.start(XDG_DATA_HOME=os.path.join(blocker, "below"))
        status = wait_exit(process)
        stderr = read_stderr(process)
        self.assertEqual(status, FAIL_FAST_STATUS, stderr)
        self.assertRegex(stderr, r"^Failed to setup app: error encountered during setup hook: "
                                 r"cannot create the folder .*a-file/below/com\.quarvel\.desktop: "
                                 r"Not a directory\n\Z")
        self.assertEqual(self.desktop.windows(), [])

    def test_no_display(self):
        process = self.desktop.start(DISPLAY=None)
        status = wait_exit(process)
        stderr = read_stderr(process)
        self.assertEqual(status, FAIL_FAST_STATUS, stderr)
        self.assertRegex(stderr, r"^QUARVEL could not start: cannot open the display.*\n\Z")


def main():
    """Runs the test classes named on the command line, the tests of each in an order
    shuffled with the seed QV_E2E_SEED, or a random one: no test may count on another
    having run before it, and the seed printed first runs a failing order again."""
    global PROGRAM, CLOSE_HELPER
    PROGRAM, CLOSE_HELPER = sys.argv[1], sys.argv[2]
    seed = int(os.environ.get("QV_E2E_SEED") or random.randrange(100000))
    sys.stderr.write("test order seed: %d\n" % seed)
    order = random.Random(seed)
    loader = unittest.TestLoader()
    suite = unittest.TestSuite()
    for name in sys.argv[3:]:
        tests = list(loader.loadTestsFromName(name, sys.modules["__main__"]))
        order.shuffle(tests)
        suite.addTests(tests)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(not result.wasSuccessful())


if __name__ == "__main__":
    main()
