"""The Wine rig of the end-to-end tests: a private Wine prefix made by the test run, an
Xvfb display, URL handlers that record what they receive, and helpers that run Windows
programs in that prefix and collect what they left behind.

One prefix serves every test of a run: `setup` makes it fresh, the tests reuse it (they
hold CTest's "wine" resource lock), `teardown` stops its processes and deletes it.
"""

import contextlib
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path, PureWindowsPath

# Where the rig puts its Windows-side files, with blanks on purpose: handlers normally
# live under "Program Files", and their registered command must quote the path.
HANDLER_DIR = PureWindowsPath(r"C:\qv e2e\handler bin")
HANDLER_SCHEMES = ("http", "https", "mailto", "tel", "whatsapp")
READY_MARK = ".qv-e2e-ready"
# Wine's messages: none but its memory manager's errors. A process whose memory Wine could
# not lay out ends with status 1 and says why only there ("failed to map the shared user
# data"). QV_WINEDEBUG replaces the setting, to see more of Wine.
WINEDEBUG = os.environ.get("QV_WINEDEBUG", "-all,err+virtual")


class RigError(Exception):
    pass


class Prefix:
    def __init__(self, path):
        self.path = Path(path).resolve()
        self.display = None

    # --- environment -------------------------------------------------------------------
    def env(self, extra=None):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("WINE") and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update({
            "WINEPREFIX": str(self.path),
            "WINEARCH": "win64",
            "WINEDEBUG": WINEDEBUG,
            # mscoree/mshtml: no Mono or Gecko installer prompts. winemenubuilder: no
            # menu entries or file associations written into the host's home folder.
            "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
        })
        if self.display is not None:
            env["DISPLAY"] = self.display
        if extra:
            env.update(extra)
        return env

    def unix_path(self, windows_path):
        p = PureWindowsPath(windows_path)
        if p.drive.upper() != "C:":
            raise RigError(f"not on drive C: {windows_path}")
        return self.path.joinpath("drive_c", *p.parts[1:])

    def user_name(self):
        users = self.path / "drive_c" / "users"
        names = [p.name for p in users.iterdir() if p.name not in ("Public",) and p.is_dir()]
        if len(names) != 1:
            raise RigError(f"cannot tell the prefix's user among {names}")
        return names[0]

    def local_app_data(self):
        return PureWindowsPath(r"C:\users") / self.user_name() / "AppData" / "Local"

    # --- running -------------------------------------------------------------------------
    def wine(self, *args, timeout=120, env=None, check=True, stdin=None):
        # Output goes to files, not pipes: the Wine server and services that a run may
        # start inherit the descriptors and would hold a pipe open until they exit.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err, \
                tempfile.TemporaryFile() as given:
            given.write(stdin or b"")
            given.seek(0)
            returncode = subprocess.run(["wine", *map(str, args)], env=self.env(env),
                                        timeout=timeout, stdin=given, stdout=out,
                                        stderr=err).returncode
            out.seek(0)
            err.seek(0)
            proc = subprocess.CompletedProcess(args, returncode, out.read(), err.read())
        if check and proc.returncode != 0:
            raise RigError(f"wine {args} ended with {proc.returncode}: "
                           f"{proc.stderr.decode(errors='replace')}")
        return proc

    def wineserver(self, *args, timeout=60):
        return subprocess.run(["wineserver", *args], env=self.env(), timeout=timeout,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wait_idle(self, timeout=30):
        """Waits until every process of the prefix has ended (the server then exits).
        Returns the processes still alive when the time ran out."""
        try:
            self.wineserver("-w", timeout=timeout)
            return []
        except subprocess.TimeoutExpired:
            return self.processes()

    def kill(self):
        with contextlib.suppress(Exception):
            self.wineserver("-k", timeout=30)

    def processes(self):
        """Unix processes that belong to this prefix: (pid, command line)."""
        found = []
        marker = f"WINEPREFIX={self.path}".encode()
        for entry in Path("/proc").iterdir():
            if not entry.name.isdigit():
                continue
            try:
                environ = (entry / "environ").read_bytes().split(b"\0")
                cmdline = (entry / "cmdline").read_bytes().replace(b"\0", b" ")
            except OSError:
                continue
            if marker in environ:
                found.append((int(entry.name), cmdline.decode(errors="replace").strip()))
        return found

    # --- registry ------------------------------------------------------------------------
    def import_reg(self, text):
        with tempfile.NamedTemporaryFile("w", suffix=".reg", dir=self.path, delete=False,
                                         encoding="utf-16") as f:
            f.write("Windows Registry Editor Version 5.00\n\n" + text)
            name = f.name
        try:
            self.wine("regedit", "/S", f"Z:{name}")
        finally:
            os.unlink(name)

    # --- the display -----------------------------------------------------------------------
    @contextlib.contextmanager
    def xvfb(self, width=1920, height=1080):
        read_fd, write_fd = os.pipe()
        server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        try:
            with os.fdopen(read_fd) as pipe:
                number = pipe.readline().strip()
            if not number:
                raise RigError("Xvfb did not start")
            self.display = f":{number}"
            yield self.display
        finally:
            self.display = None
            server.send_signal(signal.SIGTERM)
            try:
                server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                server.kill()
                server.wait()


def reg_string(value):
    return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'


def handler_registration(recorder):
    command = f'"{recorder}" "%1"'
    lines = []
    for scheme in HANDLER_SCHEMES:
        key = rf"HKEY_LOCAL_MACHINE\Software\Classes\{scheme}"
        lines += [f"[-{key}]", f"[{key}]", f'@={reg_string("URL:" + scheme)}',
                  f'"URL Protocol"=""', f"[{key}\\shell\\open\\command]",
                  f"@={reg_string(command)}", ""]
    return "\n".join(lines) + "\n"


def setup(prefix_dir, recorder_exe):
    """Makes a fresh prefix with the recorder registered for the hand-off schemes."""
    prefix = Prefix(prefix_dir)
    if prefix.path.exists():
        Prefix(prefix.path).kill()
        shutil.rmtree(prefix.path)
    prefix.path.mkdir(parents=True)
    prefix.wine("wineboot", "--init", timeout=300)
    handler_dir = prefix.unix_path(HANDLER_DIR)
    handler_dir.mkdir(parents=True)
    shutil.copy2(recorder_exe, handler_dir / "recorder.exe")
    prefix.import_reg(
        "[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\n\"ShowCrashDialog\"=dword:00000000\n\n" +
        handler_registration(HANDLER_DIR / "recorder.exe"))
    if prefix.wait_idle(timeout=60):
        raise RigError("the new prefix did not come to rest")
    (prefix.path / READY_MARK).write_text("ok\n")
    return prefix


def existing(prefix_dir):
    prefix = Prefix(prefix_dir)
    if not (prefix.path / READY_MARK).exists():
        raise RigError(f"no prepared Wine prefix at {prefix.path} (the setup test makes it)")
    return prefix


def teardown(prefix_dir):
    prefix = Prefix(prefix_dir)
    if prefix.path.exists():
        prefix.kill()
        shutil.rmtree(prefix.path, ignore_errors=True)


# --- handler records ------------------------------------------------------------------
def records_dir(prefix):
    return prefix.unix_path(HANDLER_DIR / "records")


def clear_records(prefix):
    shutil.rmtree(records_dir(prefix), ignore_errors=True)


def read_records(prefix):
    folder = records_dir(prefix)
    if not folder.exists():
        return []
    records = []
    for path in sorted(folder.glob("*.json")):
        records.append(json.loads(path.read_text(encoding="ascii")))
    return records


def wait_for_records(prefix, count, timeout=20):
    """Waits until `count` records exist, then until the prefix is idle, and returns all
    records (more than `count` if more arrived)."""
    deadline = time.monotonic() + timeout
    while len(read_records(prefix)) < count and time.monotonic() < deadline:
        time.sleep(0.05)
    return read_records(prefix)
