"""End-to-end tests of what a Linux user gets where the Windows engine has behaviour of its
own: a page whose web process died, spell checking, the program's words in the user's
language, downloads. Same harness as e2e_test.py; run one class per CTest test:

    python3 e2e_user_test.py <program> <x11-close helper> <TestClass>
"""

import fcntl
import json
import os
import re
import select
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

import e2e_test
from e2e_offline_test import (SHOTS, SwitchableFixture, accessibility_on, keyfile_settings,
                              pixel, probe)
from e2e_test import Desktop, read_stderr, wait_exit

HERE = os.path.dirname(os.path.abspath(__file__))
PAGES = os.path.join(HERE, "pages-user")
# The window's place on the screen: no window manager, centred.
ORIGIN = ((e2e_test.SCREEN[0] - 1280) // 2, (e2e_test.SCREEN[1] - 840) // 2)


def web_processes(program):
    def name(pid):
        try:
            with open("/proc/%d/comm" % pid) as f:
                return f.read().strip()
        except OSError:
            return ""
    return [pid for pid in e2e_test.children_of([program.pid])
            if name(pid).startswith("WebKitWebProces")]


def wait_button(desktop, button, timeout=60):
    """The button once it is on the screen (a hidden one may have the same name)."""
    deadline = time.monotonic() + timeout
    while True:
        found = probe(desktop, button)
        if found["showing"] or time.monotonic() > deadline:
            return found
        time.sleep(0.5)


def user_desktop(fixture_class=SwitchableFixture):
    desktop = Desktop(PAGES)
    desktop.fixture.close()
    desktop.fixture = fixture_class(desktop.folder, PAGES)
    return desktop


class CrashedPage(unittest.TestCase):
    """The web process killed under the page: the product's page with a Reload button, in
    the desktop's theme, and no reload by itself; the button brings the page back."""

    def test_kill_then_reload(self):
        # (GNOME colour scheme, screenshot, light page)
        for scheme, shot_name, light in (("default", "crashed-light.png", True),
                                         ("prefer-dark", "crashed-dark.png", False)):
            with self.subTest(scheme=scheme):
                desktop = user_desktop()
                try:
                    env = keyfile_settings(desktop, scheme)
                    env.update(accessibility_on(desktop))
                    process = desktop.start(**env)
                    window = desktop.wait_window(process)
                    desktop.fixture.wait_report("loaded")
                    pages = web_processes(process)
                    self.assertEqual(len(pages), 1)
                    requests = len(desktop.fixture.requested("https", e2e_test.APP_HOST, "/?"))
                    os.kill(pages[0], signal.SIGKILL)
                    found = wait_button(desktop, "Reload")
                    self.assertTrue(found["found"], found)
                    self.assertIn("This page of QUARVEL stopped working", " ".join(found["texts"]))
                    if SHOTS:
                        shot = os.path.join(SHOTS, shot_name)
                        deadline = time.monotonic() + 10
                        while True:
                            desktop.x("import", "-window", window, shot)
                            bright = sum(pixel(shot, 5, 5)) > 600
                            if bright == light or time.monotonic() > deadline:
                                break
                            time.sleep(0.3)
                        self.assertEqual(bright, light, "the page's theme")
                    # No reload by itself.
                    time.sleep(2)
                    self.assertEqual(
                        len(desktop.fixture.requested("https", e2e_test.APP_HOST, "/?")),
                        requests)
                    mark = desktop.fixture.mark()
                    desktop.x("xdotool", "windowfocus", "--sync", window)
                    desktop.x("xdotool", "key", "Return")
                    self.assertEqual(desktop.fixture.wait_report("loaded", 20, after=mark),
                                     "https://%s%s" % (e2e_test.APP_HOST, e2e_test.START_PATH))
                    self.assertFalse(probe(desktop, "Reload")["showing"])
                    desktop.close_window(window)
                    self.assertEqual(wait_exit(process), 0, read_stderr(process)[-4000:])
                finally:
                    desktop.shut()


def red_pixels(shot, x, y, width, height):
    """How many clearly red pixels (the spelling marker) the region holds."""
    out = subprocess.run(
        ["convert", shot, "-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage",
         "-fx", "(r>0.55 && g<0.4 && b<0.4) ? 1 : 0", "-format", "%[fx:int(mean*w*h+0.5)]",
         "info:"], capture_output=True, text=True, check=True).stdout
    return int(out)


class SpellChecking(unittest.TestCase):
    """A word typed into a text field is marked when the user's language's dictionary
    (en_US, hunspell-en-us) does not know it; a known word is not; without a dictionary
    for the user's language nothing is marked and nothing is said."""

    def test_marks(self):
        # (LANG, word typed, marked)
        cases = [("en_US.UTF-8", "recieve", True), ("en_US.UTF-8", "receive", False),
                 ("fi_FI.UTF-8", "recieve", False)]
        for lang, word, marked in cases:
            with self.subTest(lang=lang, word=word):
                desktop = user_desktop()
                try:
                    process = desktop.start(LANG=lang, LANGUAGE=None, LC_ALL=None)
                    window = desktop.wait_window(process)
                    desktop.fixture.wait_report("loaded")
                    self.assertEqual(desktop.fixture.ask("focus-words"), "done")
                    desktop.x("xdotool", "windowfocus", "--sync", window)
                    desktop.x("xdotool", "type", "--delay", "50", word + " ")
                    shot = os.path.join(desktop.folder, "words.png")
                    deadline = time.monotonic() + (5 if marked else 2)
                    while True:
                        desktop.x("import", "-window", window, shot)
                        red = red_pixels(shot, 0, 0, 600, 100)
                        if (red > 0) == marked or time.monotonic() > deadline:
                            break
                        time.sleep(0.3)
                    if marked:
                        self.assertGreater(red, 5, "the word is not marked")
                    else:
                        self.assertEqual(red, 0, "the word is marked")
                    desktop.close_window(window)
                    self.assertEqual(wait_exit(process), 0)
                    said = read_stderr(process)
                    self.assertNotIn("spell", said.lower(), said[-2000:])
                    self.assertNotIn("dictionar", said.lower(), said[-2000:])
                finally:
                    desktop.shut()


def compiled_locale(folder, name):
    """The locale `name` (de_DE.UTF-8) compiled into `folder`, for LOCPATH: the machine
    may have no locale but C generated."""
    language, charset = name.split(".")
    subprocess.run(["localedef", "-i", language, "-f", charset, os.path.join(folder, name)],
                   capture_output=True)
    if not os.path.isdir(os.path.join(folder, name)):
        raise AssertionError("cannot compile the locale " + name)


class Translations(unittest.TestCase):
    """The offline page in the user's language: German under LANG=de_DE.UTF-8; English
    for a language with no translation and for a locale the system lacks."""

    def test_offline_page_language(self):
        locales = tempfile.mkdtemp(prefix="qv-locales-")
        # (LANG, compiled, button, sentence)
        cases = [("de_DE.UTF-8", True, "Erneut versuchen", "QUARVEL erreicht seinen Server nicht"),
                 ("it_IT.UTF-8", True, "Try again", "QUARVEL cannot reach its server"),
                 ("xx_YY.UTF-8", False, "Try again", "QUARVEL cannot reach its server")]
        try:
            for lang, compiled, button, sentence in cases:
                with self.subTest(lang=lang):
                    if compiled:
                        compiled_locale(locales, lang)
                    desktop = user_desktop()
                    try:
                        desktop.fixture.down = True
                        env = accessibility_on(desktop)
                        process = desktop.start(LANG=lang, LANGUAGE=None, LC_ALL=None,
                                                LC_MESSAGES=None, LOCPATH=locales, **env)
                        window = desktop.wait_window(process)
                        found = wait_button(desktop, button)
                        self.assertTrue(found["found"], found)
                        self.assertIn(sentence, " ".join(found["texts"]))
                        desktop.close_window(window)
                        self.assertEqual(wait_exit(process), 0)
                    finally:
                        desktop.shut()
        finally:
            subprocess.run(["rm", "-rf", locales])


class DownloadFixture(SwitchableFixture):
    """The fixture network with a file to download on both hosts:
    /file?name=<suggested name>[&cut=1|&endless=1] answers an attachment (RFC 6266, the
    name as filename*) whose body is FILE_BODY; with cut=1 the connection closes mid-body;
    with endless=1 the body never ends, and `endless_stopped` is set once the client has
    closed the connection. /__case answers the query of the download the test wants next."""

    FILE_BODY = b"id,amount\n" + b"1,2\n" * 5000

    def __init__(self, *args, **kwargs):
        self.case = ""
        self.endless_stopped = threading.Event()
        super().__init__(*args, **kwargs)

    def _handler(self, scheme):
        base = super()._handler(scheme)
        fixture = self

        class Handler(base):
            def do_GET(self):
                target = urllib.parse.urlsplit(self.path)
                if target.path == "/__case":
                    return self._send(200, fixture.case.encode(), "text/plain")
                if target.path != "/file":
                    return super().do_GET()
                query = dict(urllib.parse.parse_qsl(target.query, keep_blank_values=True))
                fixture._record({"scheme": scheme, "host": self.headers.get("Host", ""),
                                 "path": self.path, "cookie": ""})
                name = query.get("name", "")
                disposition = "attachment"
                if name:
                    disposition += "; filename*=UTF-8''" + urllib.parse.quote(name, safe="")
                body = fixture.FILE_BODY
                if query.get("endless"):
                    self.send_response(200)
                    self.send_header("Content-Type", "application/octet-stream")
                    self.send_header("Content-Disposition", disposition)
                    self.send_header("Connection", "close")
                    self.end_headers()
                    try:
                        while True:
                            self.wfile.write(b"x" * 65536)
                            self.wfile.flush()
                            time.sleep(0.05)
                    except OSError:
                        fixture.endless_stopped.set()
                    self.close_connection = True
                    return
                self.send_response(200)
                self.send_header("Content-Type", "text/csv")
                self.send_header("Content-Disposition", disposition)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                if query.get("cut"):
                    self.wfile.write(body[:1000])
                    self.wfile.flush()
                    self.close_connection = True
                    self.connection.shutdown(2)
                    return
                self.wfile.write(body)

        return Handler


def probes(process, name="download"):
    return re.findall(r"^qv-e2e %s: (.*)$" % name, read_stderr(process), re.M)


def wait_probe(process, mark, prefix, timeout=20):
    """The first probe line from the mark on that starts with `prefix`."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for line in probes(process)[mark:]:
            if line.startswith(prefix):
                return line[len(prefix):].strip()
        time.sleep(0.1)
    raise AssertionError("no download probe %r; probes: %r" % (prefix, probes(process)))


# What the prompt bar says each time it is drawn afresh.
PROMPT_DRAWN = "qv-e2e permission prompt drawn, Allow at: "
# The keys that answer the permission prompt: F6 puts the focus on Block, Allow is before it.
PROMPT_KEYS = {"allow": ["F6", "shift+Tab", "Return"], "block": ["F6", "Return"]}


def answer_prompt(desktop, window, process, asked, answer):
    """Waits until the page is asked about (asked + 1 questions so far), then answers."""
    deadline = time.monotonic() + 20
    while len(probes(process, "download asking")) <= asked:
        if time.monotonic() > deadline:
            raise AssertionError("not asked; probes: %r" % probes(process))
        time.sleep(0.1)
    # The bar ignores keys for the desktop's double-click time after it appears.
    time.sleep(1.5)
    desktop.x("xdotool", "windowfocus", "--sync", window)
    for key in PROMPT_KEYS[answer]:
        desktop.x("xdotool", "key", key)


def own_files(folder):
    return sorted(name for name in os.listdir(folder) if name.startswith(".qvdownload-"))


def open_files_with_recorder(desktop):
    """The recording handler opens files and folders too (Open, Show in folder)."""
    handlers = os.path.join(desktop.folder, "handlers", "applications")
    with open(os.path.join(handlers, "qv-e2e-opener.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=QUARVEL test opener\n"
                "Exec=%s %s %s %%u\nMimeType=text/csv;text/plain;inode/directory;\n"
                "NoDisplay=true\n" % (sys.executable, os.path.join(HERE, "recorder.py"),
                                       desktop.record))
    with open(os.path.join(desktop.config_home, "mimeapps.list"), "a") as f:
        for kind in ("text/csv", "text/plain", "inode/directory"):
            f.write("%s=qv-e2e-opener.desktop\n" % kind)


class DownloadRun(unittest.TestCase):
    """One run of the program, under the usual umask 022, with a home folder that has no
    Downloads folder yet."""

    @classmethod
    def setUpClass(cls):
        cls.desktop = user_desktop(DownloadFixture)
        cls.addClassCleanup(cls.desktop.shut)
        cls.fixture = cls.desktop.fixture
        cls.home = os.path.join(cls.desktop.folder, "home")
        os.makedirs(cls.home)
        cls.folder = os.path.join(cls.home, "Downloads")
        open_files_with_recorder(cls.desktop)
        old = os.umask(0o022)
        try:
            cls.program = cls.desktop.start(HOME=cls.home, **accessibility_on(cls.desktop))
        finally:
            os.umask(old)
        cls.window = cls.desktop.wait_window(cls.program)
        cls.fixture.wait_report("loaded")
        cls.allow_several()

    @classmethod
    def allow_several(cls):
        """The page downloads one file without the user; its second asks, and the user
        allows the page to download several files."""
        cls.fixture.case = "name=first.csv"
        mark = len(probes(cls.program))
        asked = len(probes(cls.program, "download asking"))
        cls.fixture.ask("download", timeout=20)
        # ("first (1).csv" the second time)
        if "/first" not in wait_probe(cls.program, mark, "saved"):
            raise AssertionError("the first download was not saved")
        time.sleep(2.1)
        cls.fixture.case = "name=second.csv"
        mark = len(probes(cls.program))
        cls.fixture.ask("download", timeout=20)
        answer_prompt(cls.desktop, cls.window, cls.program, asked, "allow")
        if "/second" not in wait_probe(cls.program, mark, "saved"):
            raise AssertionError("the download allowed was not saved")

    def setUp(self):
        # Past the download allowance's refill and the repeat window of an address.
        time.sleep(2.1)

    def download(self, query, action="download"):
        """Starts a download of /file?<query>; the probe it ends with."""
        self.fixture.case = query
        mark = len(probes(self.program))
        self.assertEqual(self.fixture.ask(action, timeout=20), "asked")
        return wait_probe(self.program, mark, "")

    def listing(self):
        return sorted(os.listdir(self.folder)) if os.path.isdir(self.folder) else []


class Downloads(DownloadRun):

    def test_lands_once_and_never_overwrites(self):
        first = self.download("name=report.csv")
        self.assertEqual(first, "saved " + os.path.join(self.folder, "report.csv"))
        self.assertEqual(stat.S_IMODE(os.stat(self.folder).st_mode), 0o755)
        with open(os.path.join(self.folder, "report.csv"), "rb") as f:
            self.assertEqual(f.read(), DownloadFixture.FILE_BODY)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.join(self.folder, "report.csv")).st_mode),
                         0o644)
        time.sleep(2.1)
        second = self.download("name=report.csv")
        self.assertEqual(second, "saved " + os.path.join(self.folder, "report (1).csv"))

    def test_hostile_names(self):
        cases = ["../../.profile", "/etc/passwd", "a\x07b\x1bc\td.txt", "x" * 300 + ".txt", "",
                 "..", "\u202egpj.exe"]
        for name in cases:
            with self.subTest(name=name[:40]):
                before = set(self.listing())
                result = self.download("name=" + urllib.parse.quote(name))
                self.assertTrue(result.startswith("saved "), result)
                path = result[len("saved "):]
                self.assertEqual(os.path.dirname(path), self.folder)
                base = os.path.basename(path)
                self.assertFalse(base.startswith("."), base)
                self.assertLessEqual(len(base.encode()), 255)
                self.assertFalse(any(ord(c) < 32 or c == "\u202e" for c in base), repr(base))
                self.assertTrue(stat.S_ISREG(os.lstat(path).st_mode))
                self.assertEqual(set(self.listing()) - before, {base})
                time.sleep(2.1)
        self.assertFalse(os.path.exists(os.path.join(self.home, ".profile")))

    def test_cut_connection_leaves_nothing(self):
        before = self.listing()
        self.assertTrue(self.download("name=cut.csv&cut=1").startswith("failed "))
        time.sleep(0.5)
        self.assertEqual(self.listing(), before)

    def test_overlong_address_refused_in_its_own_words(self):
        # Longer than a command line passes on (rate_limiter.hpp): what no hand-off could
        # carry is no download either, and the line says why.
        self.wait_refusals_quiet()
        before = self.listing()
        result = self.download("name=long.csv&pad=" + "a" * 33_000)
        self.assertTrue(result.startswith("refused "), result[:200])
        self.assertEqual(self.listing(), before)
        self.assertRegex(read_stderr(self.program),
                         r"refused a download from an address of \d+ UTF-16 units, more than a "
                         r"command line passes on \(32501\)")

    def wait_refusals_quiet(self):
        """Refusals less than 3 s apart are said in one line (quiet_time in downloads.cpp):
        a test that looks for the line waits until an earlier test's refusals are over."""
        time.sleep(3.1)

    def test_frame_without_gesture_lands_nothing(self):
        self.wait_refusals_quiet()
        before = self.listing()
        self.assertTrue(self.download("", action="frame-download").startswith("refused "))
        time.sleep(1)
        self.assertEqual(self.listing(), before)
        self.assertIn("refused a download that a frame started without the user's gesture",
                      read_stderr(self.program))

    def test_frames(self):
        # (frame, what happens in it, the file saved or None for none): the user clicks a
        # link that a server redirect turns into a download, and a link with a download
        # attribute; the frame's script clicks that link; the user leaves the frame's
        # field by a click on the application, or on the field of another frame, whose
        # gesture the field's blur handler borrows to download (through a redirect), or on
        # a frame where no script runs, which reports nothing, while the frame's other
        # field downloads straight away; the user clicks a sandboxed frame (no
        # allow-downloads).
        rows = [
            ("frame", "click link", "from-frame.txt"),
            ("frame", "click save", "from-attribute.txt"),
            ("frame", "script save", None),
            ("frame", "borrow", None),
            ("frame", "borrow from a frame", None),
            ("frame", "borrow from a frame without script", None),
            ("sandboxed", "click link", None),
        ]
        frame_top = {"frame": 200, "sandboxed": 340}
        # Across the frame: the link, the link with a download attribute, the field.
        across = {"click link": 60, "click save": 190, "borrow": 320,
                  "borrow from a frame": 320, "borrow from a frame without script": 450}
        # Where the click that the blur handler borrows lands.
        elsewhere = {"borrow": (100, 50),  # the application's text field
                     "borrow from a frame": (across["borrow"], frame_top["sandboxed"] + 50),
                     "borrow from a frame without script": (610, frame_top["frame"] + 50)}

        def click(x, y):
            self.desktop.x("xdotool", "mousemove", str(ORIGIN[0] + x), str(ORIGIN[1] + y),
                           "click", "1")

        for frame, action, saved in rows:
            with self.subTest(frame=frame, action=action):
                before = self.listing()
                mark = len(probes(self.program))
                reports = self.fixture.mark()
                if action == "script save":
                    self.assertEqual(self.fixture.ask("frame-save"), "asked")
                else:
                    click(across[action], frame_top[frame] + 50)
                if action in elsewhere:
                    self.fixture.wait_report("frame-focused", 10, after=reports)
                    click(*elsewhere[action])
                if saved:
                    # The saved file shows the click reached the frame; its report may be
                    # cut short by the frame's own navigation becoming the download.
                    result = wait_probe(self.program, mark, "")
                    self.assertTrue(result.startswith("saved "), result)
                    self.assertEqual(os.path.basename(result), saved)
                elif frame == "sandboxed":
                    # The engine refuses it before the shell sees it.
                    self.assertEqual(self.fixture.wait_report("frame-click", 10, after=reports),
                                     frame)
                    time.sleep(3)
                    self.assertEqual([p for p in probes(self.program)[mark:]
                                      if p.startswith("saved")], [])
                else:
                    result = wait_probe(self.program, mark, "")
                    self.assertTrue(result.startswith("refused https://%s/file?"
                                                    % e2e_test.FOREIGN_HOST), result)
                    time.sleep(1)
                self.assertEqual(set(self.listing()) - set(before), {saved} - {None})
                time.sleep(2.1)

    def test_burst_said_once(self):
        # Twenty downloads in three seconds: the first four and two a second after them
        # land, the others are refused, and the refusals are said once.
        self.wait_refusals_quiet()
        said = read_stderr(self.program).count("refusing downloads beyond")
        mark = len(probes(self.program))
        self.assertEqual(self.fixture.ask("burst", timeout=30), "asked")
        deadline = time.monotonic() + 60
        while True:
            lines = [p for p in probes(self.program)[mark:] if "burst" in p]
            if len(lines) >= 20:
                break
            self.assertLess(time.monotonic(), deadline, "not 20 downloads decided: %r" % lines)
            time.sleep(0.2)
        saved = [p for p in lines if p.startswith("saved")]
        refused = [p for p in lines if p.startswith("refused")]
        self.assertGreaterEqual(len(saved), 4, lines)
        self.assertLessEqual(len(saved), 12, lines)
        self.assertGreaterEqual(len(refused), 4, lines)
        self.assertEqual(read_stderr(self.program).count("refusing downloads beyond"), said + 1)
        self.assertEqual([name for name in self.listing() if name.startswith(".")], [])


    def test_several_without_the_user(self):
        # A new page that starts a download every 150 ms, nobody clicking: one is saved,
        # the next asks, and after Block none more however long the page goes on.
        self.wait_refusals_quiet()
        before = set(self.listing())
        asked = len(probes(self.program, "download asking"))
        mark = len(probes(self.program))
        self.fixture.restart("/several.html")
        try:
            answer_prompt(self.desktop, self.window, self.program, asked, "block")
            time.sleep(4)
            lines = [p for p in probes(self.program)[mark:] if "several" in p]
            saved = [p for p in lines if p.startswith("saved")]
            self.assertEqual(len(saved), 1, lines)
            self.assertTrue(saved[0].endswith("several.txt"), saved)
            self.assertGreater(len([p for p in lines if p.startswith("refused")]), 3, lines)
            # Asked once: the answer holds for the page.
            self.assertEqual(len(probes(self.program, "download asking")), asked + 1)
            self.assertEqual(set(self.listing()) - before, {"several.txt"})
            self.assertEqual([name for name in self.listing() if name.startswith(".")], [])
        finally:
            # The application's page again, allowed as the other tests want it.
            time.sleep(5)
            self.fixture.restart("/")
            self.fixture.wait_report("loaded")
            time.sleep(2.1)
            self.allow_several()


class DownloadLeftovers(unittest.TestCase):
    """A run killed while it downloads leaves its files; the next start removes them, but
    not those of a download that another run is writing (its lock file held), nor files
    that are not ours. In that next run: an endless download shows Cancel, which removes
    its files and closes the connection; a file that runs code when opened gets no Open."""

    def test_leftovers_cancel_and_no_open(self):
        desktop = user_desktop(DownloadFixture)
        in_use = None
        try:
            fixture = desktop.fixture
            home = os.path.join(desktop.folder, "home")
            folder = os.path.join(home, "Downloads")
            os.makedirs(home)
            open_files_with_recorder(desktop)
            env = dict(HOME=home, **accessibility_on(desktop))

            process = desktop.start(**env)
            desktop.wait_window(process)
            fixture.wait_report("loaded")
            fixture.case = "name=endless.bin&endless=1"
            fixture.ask("download", timeout=20)
            deadline = time.monotonic() + 20
            while not any(os.path.getsize(os.path.join(folder, name)) > 0
                          for name in (own_files(folder) if os.path.isdir(folder) else [])):
                self.assertLess(time.monotonic(), deadline, "the download wrote nothing")
                time.sleep(0.2)
            # Killed, with its web and network processes, as by the out-of-memory killer.
            for pid in [process.pid] + e2e_test.children_of([process.pid]):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            process.wait(10)
            left = own_files(folder)
            self.assertTrue(any(name.endswith(".lock") for name in left), left)
            self.assertTrue(any(not name.endswith(".lock") for name in left), left)

            # Another run's download, still being written: its lock is held.
            busy = [".qvdownload-17-23.lock", ".qvdownload-17-23.part",
                    ".qvdownload-17-23.part.wkdownload"]
            for name in busy:
                with open(os.path.join(folder, name), "w") as f:
                    f.write("in use")
            in_use = open(os.path.join(folder, busy[0]))
            fcntl.flock(in_use, fcntl.LOCK_EX | fcntl.LOCK_NB)
            others = ["notes.wkdownload", "report.part", "x.qvdownload-1.part", ".qvdownload"]
            for name in others:
                with open(os.path.join(folder, name), "w") as f:
                    f.write("not ours")

            fixture.endless_stopped.clear()
            # The next run's page starts its actions afresh.
            with fixture.changed:
                fixture.actions[e2e_test.APP_HOST] = []
            process = desktop.start(**env)
            window = desktop.wait_window(process)
            deadline = time.monotonic() + 20
            while not probes(process, "download leftovers"):
                self.assertLess(time.monotonic(), deadline, "no sweep")
                time.sleep(0.2)
            self.assertEqual(probes(process, "download leftovers"),
                             ["removed %d, kept 3" % len(left)])
            self.assertEqual(sorted(os.listdir(folder)), sorted(busy + others))
            fcntl.flock(in_use, fcntl.LOCK_UN)
            in_use.close()
            in_use = None
            for name in busy + others:
                os.unlink(os.path.join(folder, name))

            # Cancel: the file goes and the server sees the connection closed.
            fixture.wait_report("loaded")
            mark = len(probes(process))
            fixture.case = "name=endless.bin&endless=1"
            fixture.ask("download", timeout=20)
            deadline = time.monotonic() + 20
            while sum(os.path.getsize(os.path.join(folder, name))
                      for name in own_files(folder)) < 200000:
                self.assertLess(time.monotonic(), deadline, "the download wrote nothing")
                time.sleep(0.2)
            found = wait_button(desktop, "Cancel")
            self.assertTrue(found["found"] and found["showing"], found)
            desktop.x("xdotool", "windowfocus", "--sync", window)
            desktop.x("xdotool", "key", "ctrl+j")
            deadline = time.monotonic() + 10
            while not probe(desktop, "Cancel").get("focused"):
                self.assertLess(time.monotonic(), deadline, "Ctrl+J left Cancel unfocused")
                time.sleep(0.3)
            desktop.x("xdotool", "key", "Return")
            self.assertTrue(wait_probe(process, mark, "failed").endswith("endless=1"))
            self.assertTrue(fixture.endless_stopped.wait(15), "the connection stayed open")
            time.sleep(0.5)
            self.assertEqual(os.listdir(folder), [])

            # Each by the user's click: no Open for what runs code, Open for a document.
            for name, runs_code in (("launcher.desktop", True), ("install.sh", True),
                                    ("report.csv", False)):
                time.sleep(2.1)
                if name == "report.csv":
                    self.assertFalse(probe(desktop, "Open")["showing"])
                mark = len(probes(process))
                fixture.case = "name=" + name
                fixture.ask("arm")
                desktop.click(window, 700, 600)
                path = os.path.join(folder, name)
                self.assertEqual(wait_probe(process, mark, ""), "saved " + path)
                self.assertEqual(path in probes(process, "download no open"), runs_code)
            self.assertTrue(wait_button(desktop, "Open")["showing"])
            desktop.close_window(window)
            self.assertEqual(wait_exit(process), 0, read_stderr(process)[-4000:])
        finally:
            if in_use:
                in_use.close()
            desktop.shut()


class FakeFileManager:
    """fake_file_manager.py on the desktop's bus."""

    def __init__(self, desktop):
        self.process = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(HERE, "fake_file_manager.py")], env=desktop.env(),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, start_new_session=True)
        desktop.started.append(self.process.pid)
        if self.process.stdout.readline().strip() != "ready":
            raise AssertionError("the stand-in file manager did not start")

    def shown(self, timeout=10):
        """The items of the next ShowItems call."""
        if not select.select([self.process.stdout], [], [], timeout)[0]:
            raise AssertionError("the file manager was not asked to show anything")
        return json.loads(self.process.stdout.readline())["ShowItems"]

    def close(self):
        self.process.stdin.close()
        self.process.stdout.close()


class DownloadBar(unittest.TestCase):
    """The bar, found through AT-SPI, names the file and offers Open and Show in folder;
    Ctrl+J takes the focus to it; Open reaches the desktop's handler, Show in folder the
    file manager, or without one the folder's handler; screenshots light and dark."""

    def test_bar(self):
        # (colour scheme, screenshot, a file manager on the bus)
        for scheme, shot_name, manager in (("default", "download-bar-light.png", False),
                                           ("prefer-dark", "download-bar-dark.png", True)):
            with self.subTest(scheme=scheme):
                desktop = user_desktop(DownloadFixture)
                files = None
                try:
                    if manager:
                        files = FakeFileManager(desktop)
                    home = os.path.join(desktop.folder, "home")
                    os.makedirs(home)
                    open_files_with_recorder(desktop)
                    env = keyfile_settings(desktop, scheme)
                    # The opener is registered in the default configuration folder.
                    with open(os.path.join(desktop.config_home, "mimeapps.list")) as f:
                        listing = f.read()
                    with open(os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
                        f.write(listing)
                    env.update(accessibility_on(desktop))
                    process = desktop.start(HOME=home, **env)
                    window = desktop.wait_window(process)
                    desktop.fixture.wait_report("loaded")
                    desktop.fixture.case = "name=report.csv"
                    desktop.fixture.ask("download", timeout=20)
                    saved = os.path.join(home, "Downloads", "report.csv")
                    wait_probe(process, 0, "saved")
                    found = wait_button(desktop, "Show in folder")
                    self.assertTrue(found["found"] and found["showing"], found)
                    self.assertIn("report.csv", found["texts"])
                    if SHOTS:
                        time.sleep(0.5)
                        desktop.x("import", "-window", window, os.path.join(SHOTS, shot_name))
                    desktop.x("xdotool", "windowfocus", "--sync", window)
                    desktop.x("xdotool", "key", "ctrl+j")
                    deadline = time.monotonic() + 10
                    while not probe(desktop, "Open").get("focused"):
                        self.assertLess(time.monotonic(), deadline, "Ctrl+J left Open unfocused")
                        time.sleep(0.3)
                    desktop.x("xdotool", "key", "Return")
                    # GIO hands a local file to a handler as its path.
                    desktop.wait_opened(saved)
                    desktop.x("xdotool", "key", "Tab", "Return")
                    if files:
                        self.assertEqual(files.shown(), ["file://" + urllib.parse.quote(saved)])
                        self.assertNotIn(os.path.dirname(saved), desktop.opened())
                    else:
                        desktop.wait_opened(os.path.dirname(saved))
                    desktop.x("xdotool", "key", "Escape")
                    deadline = time.monotonic() + 10
                    while probe(desktop, "Open")["showing"]:
                        self.assertLess(time.monotonic(), deadline, "Escape left the bar open")
                        time.sleep(0.3)
                    self.several_downloads_prompt(desktop, process, window, scheme)
                    desktop.close_window(window)
                    self.assertEqual(wait_exit(process), 0, read_stderr(process)[-4000:])
                finally:
                    if files:
                        files.close()
                    desktop.shut()

    def several_downloads_prompt(self, desktop, process, window, scheme):
        """The page's second download without the user asks in the prompt bar, in the
        desktop's theme; its picture is kept beside the bar's."""
        name = "light" if scheme == "default" else "dark"
        desktop.fixture.case = "name=second.csv"
        drawn = read_stderr(process).count(PROMPT_DRAWN)
        desktop.fixture.ask("download", timeout=20)
        deadline = time.monotonic() + 20
        while read_stderr(process).count(PROMPT_DRAWN) <= drawn:
            self.assertLess(time.monotonic(), deadline, "the prompt was not drawn")
            time.sleep(0.1)
        self.assertEqual(len(probes(process, "download asking")), 1)
        desktop.x("xdotool", "mousemove", "--window", window, "600", "600")
        time.sleep(0.5)
        shot = os.path.join(SHOTS or desktop.folder, "several-downloads-prompt-%s.png" % name)
        desktop.x("import", "-window", window, shot)
        # The bar's background beside its sentence, above the page.
        brightness = sum(pixel(shot, 4, 4))
        if name == "dark":
            self.assertLess(brightness, 300)
        else:
            self.assertGreater(brightness, 450)


if __name__ == "__main__":
    e2e_test.main()
