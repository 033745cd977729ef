#!/usr/bin/env python3
"""Runs the real quarvel-desktop.exe under Wine (private prefix, Xvfb) and checks what a
user and a Windows parent process see. Wine has no WebView2 runtime, so the program
takes its missing-runtime path end to end.

Cases:
  missing-runtime   the task dialog "Error" appears with no main window; closing it
                    (Return = OK, Alt+F4 = cancel) ends the process with 0xC0000409 and
                    the set-up failure message; the profile folder exists.
  dialog-link       the dialog's link goes to the https handler and leaves it open.
  profile-blocked   the local application-data folder is a file, so the profile folder
                    cannot be made: the set-up failure names the file-system error, no
                    dialog and no window appear.
"""
import argparse
import contextlib
import fcntl
import os
import pathlib
import shutil
import subprocess
import sys
import time

IDENTIFIER = "com.quarvel.desktop"
RUNTIME_MISSING = ("Failed to setup app: error encountered during setup hook: "
                   "Could not find the webview runtime, make sure it is installed")
FAST_FAIL_STATUS = "0xC0000409"
DOWNLOAD_PAGE = "https://developer.microsoft.com/en-us/microsoft-edge/webview2/"
# Wine's messages: only its memory manager's errors, where a process whose memory Wine could
# not lay out says why it ended with status 1 at once (tests/wine-e2e/rig/wine_rig.py).
WINEDEBUG = os.environ.get("QV_WINEDEBUG", "-all,err+virtual")


class Failure(Exception):
    pass


def log(text):
    print(text, flush=True)


def check(condition, message):
    if not condition:
        raise Failure(message)


def wine_environment(prefix, display):
    env = dict(os.environ)
    env.update(WINEPREFIX=str(prefix), WINEDEBUG=WINEDEBUG, WINEARCH="win64",
               WINEDLLOVERRIDES="mscoree,mshtml=", DISPLAY=display)
    return env


def make_prefix(prefix, env):
    """Creates the private prefix once (~10 s); concurrent creators wait for the first."""
    prefix.parent.mkdir(parents=True, exist_ok=True)
    with open(str(prefix) + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not (prefix / "system.reg").exists():
            subprocess.run(["wine", "wineboot", "--init"], env=env, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
            subprocess.run(["wine", "reg", "add", r"HKCU\Software\Wine\WineDbg", "/v",
                            "ShowCrashDialog", "/t", "REG_DWORD", "/d", "0", "/f"],
                           env=env, check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=300)
            subprocess.run(["wineserver", "-w"], env=env, check=True, timeout=300)


@contextlib.contextmanager
def xvfb():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                               "1600x1000x24", "-nolisten", "tcp"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    try:
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        check(number, "Xvfb did not start")
        log("Xvfb on display :" + number)
        yield ":" + number
    finally:
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()


@contextlib.contextmanager
def wine_session(env):
    """Keeps one wineserver (and Wine's desktop process) for the whole test, and ends
    everything of this prefix afterwards."""
    # Exit status 2: a server of this prefix is already running, which serves as well.
    subprocess.run(["wineserver", "-p"], env=env, timeout=120)
    log("wineserver started")
    try:
        subprocess.run(["wine", "cmd", "/c", "echo"], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        log("Wine session ready")
        yield
    finally:
        subprocess.run(["wineserver", "-k"], env=env, timeout=120)
        subprocess.run(["wineserver", "-w"], env=env, timeout=120)


def windows_named(env, pattern, visible_only=False):
    command = ["xdotool", "search"]
    if visible_only:
        command.append("--onlyvisible")
    command += ["--name", pattern]
    found = subprocess.run(command, env=env, capture_output=True, text=True, timeout=60)
    return found.stdout.split()


class Run:
    """The program started through the launcher, which reports its exit status."""

    def __init__(self, args, env, stderr_path):
        self.stderr_path = stderr_path
        self.process = subprocess.Popen(
            ["wine", args.launcher, to_windows_path(stderr_path), to_windows_path(args.exe)],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)

    def finish(self, timeout):
        try:
            out, _ = self.process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.abandon()
            raise Failure("the program did not end within %d s" % timeout)
        status = [line.split()[-1] for line in out.splitlines() if line.startswith("exit code")]
        check(status, "the launcher reported no exit code: %r" % out)
        return status[0], self.stderr_path.read_text(errors="replace")

    def abandon(self):
        """Stops waiting for the program; the end of the Wine session ends it. (Its own
        process holds the launcher's output pipe, so that pipe is not read to its end.)"""
        self.process.kill()
        self.process.stdout.close()
        self.process.wait()

    def running(self):
        return self.process.poll() is None


def to_windows_path(path):
    return "Z:" + str(pathlib.Path(path).resolve()).replace("/", "\\")


def local_app_data(prefix):
    users = [p for p in (prefix / "drive_c" / "users").iterdir() if p.name != "Public"]
    check(len(users) == 1, "expected one Wine user, found %s" % users)
    return users[0] / "AppData" / "Local"


def register_https_recorder(args, env):
    """Makes the argument recorder the prefix's handler for https addresses."""
    recorder = pathlib.Path(args.recorder).resolve()
    subprocess.run(["wine", "reg", "add", r"HKLM\Software\Classes\https\shell\open\command",
                    "/ve", "/t", "REG_SZ", "/d", '"%s" "%%1"' % to_windows_path(recorder), "/f"],
                   env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=300)
    record = recorder.with_name(recorder.name + ".txt")
    if record.exists():
        record.unlink()
    return record


def click_link(env, dialog, record, timeout):
    """Activates the dialog's link from the keyboard (Tab to it, Return): the address
    goes to the https handler and the dialog stays open."""
    subprocess.run(["xdotool", "key", "--window", dialog, "Tab"], env=env, check=True,
                   timeout=60)
    time.sleep(0.5)
    subprocess.run(["xdotool", "key", "--window", dialog, "Return"], env=env, check=True,
                   timeout=60)
    deadline = time.monotonic() + timeout
    while not record.exists():
        check(time.monotonic() < deadline, "the link was not handed to the https handler")
        time.sleep(0.25)
    check(record.read_text() == DOWNLOAD_PAGE + "\n", "the handler got %r" % record.read_text())
    time.sleep(1)
    check(windows_named(env, "^Error$", visible_only=True) == [dialog],
          "the dialog did not stay open after its link was used")


def missing_runtime(args, env, out):
    profile = local_app_data(args.prefix) / IDENTIFIER
    record = register_https_recorder(args, env)
    closings = ((None, "link"),) if args.case == "dialog-link" else (("Return", "ok"),
                                                                       ("alt+F4", "cancel"))
    for close_key, name in closings:
        if profile.exists():
            shutil.rmtree(profile)
        run = Run(args, env, out / ("stderr-%s.txt" % name))
        log("[%s] program started" % name)
        deadline = time.monotonic() + args.timeout
        while not (dialogs := windows_named(env, "^Error$", visible_only=True)):
            check(run.running(), "[%s] the program ended before its dialog appeared" % name)
            check(time.monotonic() < deadline, '[%s] no window "Error" appeared' % name)
            time.sleep(0.25)
        subprocess.run(["import", "-display", env["DISPLAY"], "-window", "root",
                        str(out / ("missing-runtime-dialog-%s.png" % name))],
                       env=env, check=True, timeout=60)
        check(not windows_named(env, "^QUARVEL$", visible_only=True),
              "the main window is visible behind the dialog")
        check(run.running(), "the program ended while its dialog was open")
        dialog = dialogs[0]
        log("[%s] dialog %s is open" % (name, dialog))
        subprocess.run(["xdotool", "windowfocus", "--sync", dialog], env=env, timeout=60)
        if close_key is None:
            # Under Xvfb the dialog takes no more keys once its link has started a
            # program, so this run is ended with the Wine session instead.
            click_link(env, dialog, record, args.timeout)
            check(run.running(), "the program ended when the link was used")
            run.abandon()
            log("[%s] the link went to the https handler, the dialog stayed open" % name)
            continue
        subprocess.run(["xdotool", "key", "--window", dialog, close_key], env=env,
                       check=True, timeout=60)
        status, stderr = run.finish(args.timeout)
        check(status == FAST_FAIL_STATUS, "[%s] exit status %s, expected %s"
              % (name, status, FAST_FAIL_STATUS))
        check(RUNTIME_MISSING in stderr, "[%s] standard error was %r" % (name, stderr))
        check(profile.is_dir(), "[%s] no profile folder at %s" % (name, profile))
        check(not windows_named(env, "^(Error|QUARVEL)$", visible_only=True),
              "[%s] a window of the program stayed on the screen" % name)
        log("[%s] dialog closed with %s, exit status %s" % (name, close_key, status))


def profile_blocked(args, env, out):
    local = local_app_data(args.prefix)
    moved = local.with_name("Local.moved-by-test")
    check(not moved.exists(), "%s is left over from an earlier run" % moved)
    local.rename(moved)
    try:
        local.write_text("a file where the local application-data folder should be\n")
        run = Run(args, env, out / "stderr-profile-blocked.txt")
        seen = set()
        while run.running():
            seen.update(windows_named(env, "^(Error|QUARVEL)$"))
            time.sleep(0.05)
        status, stderr = run.finish(args.timeout)
    finally:
        local.unlink()
        moved.rename(local)
    check(status == FAST_FAIL_STATUS, "exit status %s, expected %s" % (status, FAST_FAIL_STATUS))
    expected = ("Failed to setup app: error encountered during setup hook: Creating the folder "
                "C:\\users\\%s\\AppData\\Local\\%s failed: Windows error 3"
                % (local.parent.parent.name, IDENTIFIER))
    check(expected in stderr, "standard error was %r, expected %r" % (stderr, expected))
    check("webview runtime" not in stderr, "the runtime was looked at: %r" % stderr)
    check(not seen, "windows appeared: %s" % seen)
    print("profile folder refused: %s" % stderr.strip())


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("case", choices=["missing-runtime", "dialog-link", "profile-blocked"])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--recorder", required=True)
    parser.add_argument("--prefix", required=True, type=pathlib.Path)
    parser.add_argument("--out", required=True, type=pathlib.Path)
    parser.add_argument("--timeout", type=int, default=180)
    args = parser.parse_args()
    args.prefix = args.prefix.resolve()
    out = (args.out / args.case).resolve()
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)

    try:
        with xvfb() as display:
            env = wine_environment(args.prefix, display)
            make_prefix(args.prefix, env)
            with wine_session(env):
                {"missing-runtime": missing_runtime,
                 "dialog-link": missing_runtime,
                 "profile-blocked": profile_blocked}[args.case](args, env, out)
    except Failure as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        return 1
    print("PASS (output in %s)" % out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
