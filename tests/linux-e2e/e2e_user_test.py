"""End-to-end tests of what a Linux user gets where the Windows engine has behaviour of its
own: a page whose web process died, spell checking, the program's words in the user's
language, downloads. Same harness as e2e_test.py; run one class per CTest test:

    python3 e2e_user_test.py <program> <x11-close helper> <TestClass>
"""

import os
import signal
import subprocess
import tempfile
import time
import unittest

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
    deadline = time.monotonic() + timeout
    while True:
        found = probe(desktop, button)
        if found["found"] or time.monotonic() > deadline:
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
                    self.assertFalse(probe(desktop, "Reload")["found"])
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


if __name__ == "__main__":
    e2e_test.main()
