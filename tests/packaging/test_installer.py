#!/usr/bin/env python3
"""Installs and uninstalls the Windows installer silently under Wine, in a private
prefix, and checks what it leaves behind.

Usage: test_installer.py --installer SETUP.exe --exe PROGRAM.exe --recorder RECORDER.exe
           --runtime-check RUNTIME-CHECK.exe
           --product-name NAME --package-name NAME --identifier ID --work DIR
           --signed-release DIR --trust-probe TRUST-PROBE.exe

--signed-release names what tests/packaging/test_signing.py signed (the program, the
installer, the root certificate): that installer is installed and uninstalled as well, and
the signatures of what it installs are checked with osslsigncode and with WinVerifyTrust.

The WebView2 bootstrapper is never fetched from the network: the installer is pointed at
a local HTTP server that hands out the recorder, which logs how it was started. PowerShell
is either Wine's own powershell.exe (which is not PowerShell) or the recorder.
"""
import argparse
import http.server
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

from checks import Check

STABLE = "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
BETA = "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}"
EDGE_UPDATE = {
    "user": r"HKCU\Software\Microsoft\EdgeUpdate",
    "machine": r"HKLM\SOFTWARE\WOW6432Node\Microsoft\EdgeUpdate",
}
RUNTIME_ROOT = "qv runtime states"
ANSWER = "signed-by-microsoft\r\n"
# WinVerifyTrust's answers (HRESULTs, Microsoft's winerror.h).
TRUSTED, TRUST_E_NOSIGNATURE, TRUST_E_BAD_DIGEST = 0, 0x800B0100, 0x80096010
SIGNER = "QUARVEL test signer"
# Wine's messages: only its memory manager's errors, where a process whose memory Wine could
# not lay out says why it ended with status 1 at once (tests/wine-e2e/rig/wine_rig.py).
WINEDEBUG = os.environ.get("QV_WINEDEBUG", "-all,err+virtual")

# Machine states of the WebView2 runtime, and whether the program finds a runtime in them
# (else it shows the missing-runtime dialog). Each state is checked against both the
# program's search (runtime-check.exe, the code the program runs at its start) and the
# installer, which must fetch the bootstrapper exactly when the program would not start.
# A state: (name, installs, present); an install: (hive, channel, version, DLL present).
RUNTIME_STATES = {
    "none": ([], False),
    "per user": ([("user", STABLE, "120.0.2210.91", True)], True),
    "per machine": ([("machine", STABLE, "120.0.2210.91", True)], True),
    "beta per user": ([("user", BETA, "121.0.2277.4", True)], True),
    "stale per-user entry": ([("user", STABLE, "120.0.2210.91", False)], False),
    "version 0.0.0.0": ([("user", STABLE, "0.0.0.0", True)], False),
    # The version key alone, left by an uninstalled runtime: no folder to start.
    "Clients pv only": ([("pv", STABLE, "120.0.2210.91", True)], False),
}

# (case, runtime state, PowerShell, bootstrapper reachable, run)
CASES = [
    ("runtime installed per user", "per user", "wine", True, False),
    ("runtime installed per machine", "per machine", "wine", True, False),
    ("beta channel per user", "beta per user", "wine", True, False),
    ("stale per-user entry, signature invalid", "stale per-user entry", "refuses", True, False),
    ("only a version key, signature invalid", "Clients pv only", "refuses", True, False),
    ("no runtime, no real PowerShell", "none", "wine", True, False),
    ("runtime version 0.0.0.0, signature invalid", "version 0.0.0.0", "refuses", True, False),
    ("no runtime, PowerShell exits 0 without answering", "none", "silent", True, False),
    ("no runtime, download fails", "none", "accepts", False, False),
    ("no runtime, signature valid", "none", "accepts", True, True),
]


class Wine:
    def __init__(self, prefix):
        self.prefix = prefix
        self.env = dict(os.environ, WINEPREFIX=str(prefix), WINEDEBUG=WINEDEBUG, WINEARCH="win64",
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")

    def run(self, *args, check=True):
        # Output goes through a file: the prefix's service processes inherit the handles
        # and outlive the command, so a pipe would never reach its end.
        with tempfile.TemporaryFile("w+", encoding="utf-8", errors="replace") as out:
            code = subprocess.run(["wine", *map(str, args)], env=self.env, stdout=out,
                                  stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                  timeout=300).returncode
            out.seek(0)
            text = out.read()
        if check and code != 0:
            raise RuntimeError(f"wine {args} exited {code}: {text}")
        return subprocess.CompletedProcess(args, code, text)

    def create(self):
        """Makes a fresh prefix and keeps its server running, so that each program starts
        in a fraction of a second instead of booting the prefix again."""
        shutil.rmtree(self.prefix, ignore_errors=True)
        self.prefix.mkdir(parents=True)
        self.run("wineboot", "--init")
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=300, check=True)
        subprocess.run(["wineserver", "-p"], env=self.env, timeout=60, check=True)
        self.run("reg", "add", r"HKCU\Software\Wine\WineDbg", "/v", "ShowCrashDialog",
                 "/t", "REG_DWORD", "/d", "0", "/f")

    def stop(self):
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=60)

    def reg_values(self, key, failed=None):
        """The key's values; None when reg cannot read the key, and then its exit status
        and output are appended to `failed` if given."""
        result = self.run("reg", "query", key, check=False)
        if result.returncode != 0:
            if failed is not None:
                failed.append(f"reg query ended with {result.returncode}: "
                              f"{result.stdout.strip()[-200:]!r}")
            return None
        values = {}
        for line in result.stdout.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[1].startswith("REG_"):
                values[parts[0]] = parts[2] if len(parts) == 3 else ""
        return values


class Bootstrapper(http.server.BaseHTTPRequestHandler):
    body = b""
    requests = []

    def do_GET(self):
        Bootstrapper.requests.append(self.path)
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(self.body)))
        self.end_headers()
        self.wfile.write(self.body)

    def log_message(self, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    for name in ("installer", "exe", "recorder", "runtime-check", "product-name", "package-name",
                 "identifier", "work", "signed-release", "trust-probe"):
        parser.add_argument(f"--{name}", required=True)
    args = parser.parse_args()

    work = Path(args.work)
    wine = Wine(work / "prefix")
    Bootstrapper.body = Path(args.recorder).read_bytes()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Bootstrapper)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        wine.create()
        failures = run_cases(args, wine, work, server.server_address[1])
    finally:
        server.shutdown()
        wine.stop()
    for failure in failures:
        print(failure)
    print(f"{len(CASES) + 1} install cases, 3 uninstall cases, {len(failures)} failure(s)")
    return 1 if failures else 0


def run_cases(args, wine, work, port):
    user = next(p for p in (wine.prefix / "drive_c/users").iterdir() if p.name != "Public")
    local = user / "AppData/Local"
    install_dir = local / "Programs" / args.product_name
    shortcut = user / f"AppData/Roaming/Microsoft/Windows/Start Menu/Programs/{args.product_name}.lnk"
    profile = local / args.identifier
    uninstall_key = ("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                     + args.identifier)
    powershell = wine.prefix / "drive_c/windows/system32/WindowsPowerShell/v1.0/powershell.exe"
    wine_powershell = powershell.read_bytes()
    recorder = Bootstrapper.body
    log = work / "calls.log"
    wine.env["QV_RECORDER_LOG"] = "Z:" + str(log.resolve()).replace("/", "\\")

    url = f"http://127.0.0.1:{port}/MicrosoftEdgeWebview2Setup.exe"
    # A port nobody listens on: the connection is refused.
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        closed_port = probe.getsockname()[1]
    unreachable = f"http://127.0.0.1:{closed_port}/MicrosoftEdgeWebview2Setup.exe"

    check = Check()
    exe_name = f"{args.package_name}.exe"

    def install(case, bootstrapper=url, installer=args.installer):
        result = wine.run(installer, "/S", f"/BOOTSTRAPPER={bootstrapper}", check=False)
        check.that(result.returncode == 0, f"{case}: installer exited {result.returncode}: "
                   f"{result.stdout.strip()[-300:]!r}")

    def check_installed(case, exe=args.exe):
        installed = install_dir / exe_name
        check.that(installed.is_file() and installed.read_bytes() == Path(exe).read_bytes(),
                   f"{case}: {installed} missing or not the executable {exe}")
        check.that((install_dir / "uninstall.exe").is_file(), f"{case}: no uninstaller")
        link = shortcut.read_bytes() if shortcut.is_file() else b""
        check.that(exe_name.encode() in link or exe_name.encode("utf-16-le") in link,
                   f"{case}: Start-menu shortcut missing or not pointing at {exe_name}")
        failed = []
        values = wine.reg_values(uninstall_key, failed) or {}
        check.that(not failed, f"{case}: no uninstall entry ({', '.join(failed)})")
        windows_dir = "C:\\users\\" + user.name + "\\AppData\\Local\\Programs\\" + args.product_name
        wanted = {"DisplayName": args.product_name, "InstallLocation": windows_dir,
                  "UninstallString": f'"{windows_dir}\\uninstall.exe"',
                  "QuietUninstallString": f'"{windows_dir}\\uninstall.exe" /S',
                  "DisplayIcon": f"{windows_dir}\\{exe_name},0"}
        for name, value in wanted.items():
            check.that(values.get(name) == value,
                       f"{case}: uninstall entry {name} is {values.get(name)!r}, want {value!r}")

    def set_runtime_state(state):
        for key in EDGE_UPDATE.values():
            wine.run("reg", "delete", key, "/f", check=False)
        shutil.rmtree(wine.prefix / "drive_c" / RUNTIME_ROOT, ignore_errors=True)
        installs, present = RUNTIME_STATES[state]
        for n, (hive, channel, version, dll) in enumerate(installs):
            folder = f"C:\\{RUNTIME_ROOT}\\{n}\\{version}"
            if dll:
                dll_dir = wine.prefix / "drive_c" / RUNTIME_ROOT / str(n) / version / \
                    "EBWebView" / "x64"
                dll_dir.mkdir(parents=True)
                (dll_dir / "EmbeddedBrowserWebView.dll").write_bytes(b"MZ")
            if hive == "pv":
                wine.run("reg", "add", rf"{EDGE_UPDATE['machine']}\Clients\{channel}", "/v",
                         "pv", "/t", "REG_SZ", "/d", version, "/f")
            else:
                wine.run("reg", "add", rf"{EDGE_UPDATE[hive]}\ClientState\{channel}", "/v",
                         "EBWebView", "/t", "REG_SZ", "/d", folder, "/f")
        return present

    def run_case(case, state, shell, reachable, run):
        present = set_runtime_state(state)
        started = time.monotonic()
        search = wine.run(args.runtime_check, check=False)
        took = time.monotonic() - started
        found = search.returncode == 0
        if found != present:
            # What the next processes see: whether the state was in place, and whether a
            # second search, at once, answers otherwise.
            state = [wine.run("reg", "query", key, "/s", check=False)
                     for key in EDGE_UPDATE.values()]
            again = wine.run(args.runtime_check, check=False).returncode
            dlls = sorted(str(p.relative_to(wine.prefix)) for p in
                          (wine.prefix / "drive_c" / RUNTIME_ROOT).glob("**/*.dll"))
            check.that(False, f"{case}: the program's search finds a runtime: {found}, the "
                       f"table says {present} (exit status {search.returncode} after "
                       f"{took * 1000:.0f} ms, output {search.stdout.strip()[-300:]!r}); then "
                       f"reg query /s answers "
                       f"{[(r.returncode, r.stdout.strip()[-300:]) for r in state]}, the "
                       f"files are {dlls}, and a second search exits {again}")
        downloaded = not present and reachable
        for suffix in (".out", ".exit"):
            powershell.with_name(powershell.name + suffix).unlink(missing_ok=True)
        powershell.write_bytes(wine_powershell if shell == "wine" else recorder)
        if shell == "accepts":
            powershell.with_name(powershell.name + ".out").write_text(ANSWER)
        if shell == "refuses":
            powershell.with_name(powershell.name + ".exit").write_text("1")
        log.unlink(missing_ok=True)
        Bootstrapper.requests.clear()

        install(case, url if reachable else unreachable)
        check_installed(case)
        calls = log.read_text(encoding="utf-8").splitlines() if log.exists() else []
        check.that(len(Bootstrapper.requests) == (1 if downloaded else 0),
                   f"{case}: bootstrapper fetched {len(Bootstrapper.requests)} times")
        checked = [c for c in calls if "powershell.exe" in c.lower()]
        if shell != "wine":
            check.that(len(checked) == (1 if downloaded else 0)
                       and all("Get-AuthenticodeSignature" in c and "O=Microsoft Corporation" in c
                               and "MicrosoftEdgeWebview2Setup.exe" in c for c in checked),
                       f"{case}: signature check calls {checked}")
        started = [c for c in calls if "microsoftedgewebview2setup.exe\" " in c.lower()
                   and "powershell" not in c.lower()]
        if run:
            check.that(len(started) == 1 and started[0].endswith('" /silent /install'),
                       f"{case}: bootstrapper runs {started}, expected one silent install")
        else:
            check.that(not started, f"{case}: bootstrapper runs {started}, expected none")
        return calls

    for entry in CASES:
        run_case(*entry)
    # A temporary folder whose name needs quoting inside the PowerShell command.
    temp = user / "Temp" / "it's"
    temp.mkdir(parents=True, exist_ok=True)
    windows_temp = "C:\\users\\" + user.name + "\\Temp\\it's"
    for name in ("TEMP", "TMP"):
        wine.run("reg", "add", r"HKCU\Environment", "/v", name, "/t", "REG_SZ", "/d",
                 windows_temp, "/f")
    case = "signature valid, temporary folder named it's"
    calls = run_case(case, *CASES[-1][1:])
    check.that(any("it''s" in c for c in calls if "powershell" in c.lower()),
               f"{case}: the path is not quoted for PowerShell in {calls}")
    for name in ("TEMP", "TMP"):
        wine.run("reg", "delete", r"HKCU\Environment", "/v", name, "/f", check=False)

    def uninstall(case, *options):
        result = wine.run(install_dir / "uninstall.exe", "/S", *options, check=False)
        check.that(result.returncode == 0, f"{case}: uninstaller exited {result.returncode}: "
                   f"{result.stdout.strip()[-300:]!r}")
        # The uninstaller hands over to a copy of itself and returns at once; the copy
        # removes the uninstall entry last.
        deadline = time.monotonic() + 120
        while wine.reg_values(uninstall_key) is not None and time.monotonic() < deadline:
            time.sleep(0.5)
        check.that(not install_dir.exists(), f"{case}: {install_dir} is left")
        check.that(not shortcut.exists(), f"{case}: the Start-menu shortcut is left")
        check.that(wine.reg_values(uninstall_key) is None, f"{case}: the uninstall entry is left")

    cookie = profile / "EBWebView/Default/Cookies"
    cookie.parent.mkdir(parents=True, exist_ok=True)
    cookie.write_text("session")
    uninstall("uninstall")
    check.that(cookie.is_file(), "uninstall: the browser profile was removed")

    install("reinstall")
    check_installed("reinstall")
    uninstall("uninstall /DELETEPROFILE", "/DELETEPROFILE")
    check.that(not profile.exists(), "uninstall /DELETEPROFILE: the browser profile is left")

    case = "signed installer"
    signed = Path(args.signed_release)
    set_runtime_state("per user")
    install(case, installer=signed / f"{args.package_name}-setup.exe")
    check_installed(case, exe=signed / exe_name)
    check_signatures(args, wine, work, signed, install_dir, exe_name, check)
    uninstall(f"{case}: uninstall")

    return check.failures


def check_signatures(args, wine, work, signed, install_dir, exe_name, check):
    """The uninstaller that the signed installer wrote verifies against the test root, and
    a copy of it changed by one byte does not; WinVerifyTrust sees each signature."""
    uninstaller = install_dir / "uninstall.exe"
    tampered = work / "tampered-uninstall.exe"
    if not uninstaller.is_file():
        return
    data = bytearray(uninstaller.read_bytes())
    data[len(data) // 2] ^= 0x01
    tampered.write_bytes(data)
    for path, valid in ((uninstaller, True), (tampered, False)):
        result = subprocess.run(["osslsigncode", "verify", "-CAfile", str(signed / "root.pem"),
                                 "-TSA-CAfile", str(signed / "root.pem"), "-in", str(path)],
                                capture_output=True, text=True)
        if valid:
            print(f"$ osslsigncode verify -CAfile root.pem -TSA-CAfile root.pem -in "
                  f"{path.name} (as installed)\n{result.stdout}")
        ok = result.returncode == 0 and "Signature verification: ok" in result.stdout
        check.that(ok == valid, f"osslsigncode verify {path}: exit {result.returncode}, "
                   f"want {'success' if valid else 'failure'}: {result.stdout[-500:]}")

    wanted = [(signed / f"{args.package_name}-setup.exe", TRUSTED, SIGNER),
              (install_dir / exe_name, TRUSTED, SIGNER),
              (uninstaller, TRUSTED, SIGNER),
              (tampered, TRUST_E_BAD_DIGEST, "-"),
              (Path(args.recorder), TRUST_E_NOSIGNATURE, "-")]
    result = wine.run(args.trust_probe, *("Z:" + str(p.resolve()).replace("/", "\\")
                                          for p, _, _ in wanted), check=False)
    print(f"WinVerifyTrust under Wine:\n{result.stdout}")
    lines = [line.split("\t") for line in result.stdout.splitlines() if line.count("\t") == 2]
    check.that(len(lines) == len(wanted), f"trust probe: {result.stdout}")
    for (path, code, signer), line in zip(wanted, lines):
        check.that([int(line[0], 16), line[1]] == [code, signer],
                   f"WinVerifyTrust {path.name}: {line[0]} {line[1]!r}, want {code:#010x} "
                   f"{signer!r}")


if __name__ == "__main__":
    sys.exit(main())
