"""Our loader against Microsoft's WebView2Loader.dll, under Wine, over a table of machine
states: the stand-in runtime installed in various places and channels, stale entries,
overrides by environment variable and by policy, options asking for other channels, and a
runtime that fails to start. For every state both loaders run in the same program
(loader_probe.exe) and must agree on: whether a runtime is found, the HRESULTs, the
version text, which DLL is loaded, the entry point's arguments, how often it is called,
and what the application's completion handler receives.

    loader_differential.py <packages dir> <wine-e2e prefix> <loader_probe.exe> <stand-in DLL>
        [only the states whose name contains this text]
"""
import json
import shutil
import sys
from dataclasses import dataclass, field
from pathlib import Path, PureWindowsPath

import sdk

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "wine-e2e" / "rig"))
import wine_rig  # noqa: E402

STABLE = "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
BETA = "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}"
DEV = "{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}"
CANARY = "{65C35B14-6C1D-4122-AC46-7148CC9D6497}"
INTERNAL = "{BE59E8FD-089A-411B-A3B0-051D9E417818}"
ROOT = PureWindowsPath(r"C:\qv loader states")
PROGRAM_FILES_RUNTIME = PureWindowsPath(r"C:\Program Files (x86)\Microsoft\EdgeWebView\Application")
POLICIES = r"Software\Policies\Microsoft\Edge\WebView2"
PROBE = "loader_probe.exe"


@dataclass
class Install:
    hive: str  # "machine" or "user"
    channel: str
    version: str
    dll: bool = True  # False: a stale entry, the folder is gone
    suffix: str = ""  # appended to the registered folder (a trailing separator)


@dataclass
class State:
    installs: list = field(default_factory=list)
    pv_only: str = ""  # a version under Clients\{stable} "pv" and its Program Files folder
    options: str = "default"
    user_data_folder: str = r"C:\qv data"
    env: dict = field(default_factory=dict)
    policies: list = field(default_factory=list)  # (hive, setting, value name, data)
    faults: dict = field(default_factory=dict)
    fixed: str = ""  # a browser folder outside the registry, for the overrides to name


M, U = "machine", "user"
STATES = {
    "nothing installed": State(),
    "per machine": State([Install(M, STABLE, "130.0.2849.80")]),
    "per user": State([Install(U, STABLE, "131.0.2903.70")]),
    "per machine and per user (user newer)":
        State([Install(M, STABLE, "130.0.2849.80"), Install(U, STABLE, "131.0.2903.70")]),
    "only Clients pv": State(pv_only="130.0.2849.80"),
    "stale per-user entry, per machine":
        State([Install(U, STABLE, "131.0.2903.70", dll=False), Install(M, STABLE, "130.0.2849.80")]),
    "stale per-machine entry, per user":
        State([Install(M, STABLE, "131.0.2903.70", dll=False), Install(U, STABLE, "130.0.2849.80")]),
    "beta only": State([Install(M, BETA, "139.0.3300.1")]),
    "dev only": State([Install(U, DEV, "140.0.3390.0")]),
    "canary only": State([Install(U, CANARY, "141.0.3400.0")]),
    "internal only, no options": State([Install(U, INTERNAL, "141.0.3401.0")], options="none"),
    "internal only, default options": State([Install(U, INTERNAL, "141.0.3401.0")]),
    "internal only, channels 0xF":
        State([Install(U, INTERNAL, "141.0.3401.0")], options="channels=0xF"),
    "internal only, channels 0x2":
        State([Install(U, INTERNAL, "141.0.3401.0")], options="channels=0x2"),
    "internal only, environment channels 3":
        State([Install(U, INTERNAL, "141.0.3401.0")], env={"WEBVIEW2_RELEASE_CHANNELS": "3"}),
    "internal only, environment channels 0,1,2,3":
        State([Install(U, INTERNAL, "141.0.3401.0")],
              env={"WEBVIEW2_RELEASE_CHANNELS": "0,1,2,3"}),
    "internal and canary, least stable, channels 0x8":
        State([Install(U, INTERNAL, "141.0.3401.0"), Install(M, CANARY, "141.0.3400.0")],
              options="least-stable,channels=0x8"),
    "trailing separator": State([Install(M, STABLE, "130.0.2849.80", suffix="\\")]),
    "three-part version": State([Install(M, STABLE, "130.0.2849")]),
    "version 86.0.616.0": State([Install(M, STABLE, "86.0.616.0")]),
    "version 86.0.615.9": State([Install(M, STABLE, "86.0.615.9")]),
    "options: least stable first":
        State([Install(M, STABLE, "130.0.2849.80"), Install(U, CANARY, "141.0.3400.0")],
              options="least-stable"),
    "options: canary only":
        State([Install(M, STABLE, "130.0.2849.80"), Install(U, CANARY, "141.0.3400.0")],
              options="channels=0x8"),
    "options: beta, none installed": State([Install(M, STABLE, "130.0.2849.80")],
                                           options="channels=0x2"),
    "environment: release channels 3":
        State([Install(M, STABLE, "130.0.2849.80"), Install(U, CANARY, "141.0.3400.0")],
              env={"WEBVIEW2_RELEASE_CHANNELS": "3"}),
    "environment: channel search kind 1":
        State([Install(M, STABLE, "130.0.2849.80"), Install(U, BETA, "139.0.3300.1")],
              env={"WEBVIEW2_CHANNEL_SEARCH_KIND": "1"}),
    "environment: release channel preference 1":
        State([Install(M, STABLE, "130.0.2849.80"), Install(U, BETA, "139.0.3300.1")],
              env={"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE": "1"}),
    "environment: user data folder":
        State([Install(M, STABLE, "130.0.2849.80")],
              env={"WEBVIEW2_USER_DATA_FOLDER": r"C:\qv data from the environment"}),
    "environment: browser folder":
        State([Install(M, STABLE, "130.0.2849.80")], fixed="132.0.1.1",
              env={"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": str(ROOT / "fixed" / "132.0.1.1")}),
    "policy (machine, any program): browser folder":
        State([Install(M, STABLE, "130.0.2849.80")], fixed="132.0.1.1",
              policies=[(M, "BrowserExecutableFolder", "*", str(ROOT / "fixed" / "132.0.1.1"))]),
    "policy (user, this program): release channels":
        State([Install(M, STABLE, "130.0.2849.80"), Install(U, CANARY, "141.0.3400.0")],
              policies=[(U, "ReleaseChannels", PROBE, "3")]),
    "user data folder null": State([Install(M, STABLE, "130.0.2849.80")], user_data_folder="null"),
    "user data folder empty": State([Install(M, STABLE, "130.0.2849.80")], user_data_folder="empty"),
    "the entry point fails":
        State([Install(M, STABLE, "130.0.2849.80")], faults={"environment_call": "0x80070005"}),
    "the completion reports E_FAIL":
        State([Install(M, STABLE, "130.0.2849.80")], faults={"environment": "0x80004005"}),
}


def windows_path(unix_path):
    return "Z:" + str(Path(unix_path).resolve()).replace("/", "\\")


def reset_registry(prefix):
    prefix.import_reg("\n".join([
        r"[-HKEY_CURRENT_USER\Software\Microsoft\EdgeUpdate]",
        r"[-HKEY_LOCAL_MACHINE\Software\Microsoft\EdgeUpdate]",
        r"[-HKEY_LOCAL_MACHINE\Software\Wow6432Node\Microsoft\EdgeUpdate]",
        rf"[-HKEY_CURRENT_USER\{POLICIES}]",
        rf"[-HKEY_LOCAL_MACHINE\{POLICIES}]",
        rf"[-HKEY_LOCAL_MACHINE\Software\Wow6432Node\{POLICIES}]",
    ]) + "\n")


def place_runtime(prefix, folder, standin, session):
    dll_dir = prefix.unix_path(folder / "EBWebView" / "x64")
    dll_dir.mkdir(parents=True, exist_ok=True)
    shutil.copy2(standin, dll_dir / "EmbeddedBrowserWebView.dll")
    (dll_dir / "session.json").write_text(json.dumps(session), encoding="utf-8")


def prepare(prefix, state, standin, session):
    for root in (ROOT, PROGRAM_FILES_RUNTIME):
        shutil.rmtree(prefix.unix_path(root), ignore_errors=True)
    reset_registry(prefix)
    lines = []
    for n, install in enumerate(state.installs):
        folder = ROOT / f"{n}-{install.hive}" / install.version
        if install.dll:
            place_runtime(prefix, folder, standin, session)
        root = (r"HKEY_LOCAL_MACHINE\Software\Wow6432Node" if install.hive == M
                else r"HKEY_CURRENT_USER\Software")
        lines += [rf"[{root}\Microsoft\EdgeUpdate\ClientState\{install.channel}]",
                  f'"EBWebView"={wine_rig.reg_string(str(folder) + install.suffix)}', ""]
    if state.pv_only:
        place_runtime(prefix, PROGRAM_FILES_RUNTIME / state.pv_only, standin, session)
        lines += [rf"[HKEY_LOCAL_MACHINE\Software\Wow6432Node\Microsoft\EdgeUpdate\Clients\{STABLE}]",
                  f'"pv"={wine_rig.reg_string(state.pv_only)}', ""]
    if state.fixed:
        place_runtime(prefix, ROOT / "fixed" / state.fixed, standin, session)
    for hive, setting, name, data in state.policies:
        root = "HKEY_LOCAL_MACHINE" if hive == M else "HKEY_CURRENT_USER"
        lines += [rf"[{root}\{POLICIES}\{setting}]",
                  f"{wine_rig.reg_string(name)}={wine_rig.reg_string(data)}", ""]
    if lines:
        prefix.import_reg("\n".join(lines) + "\n")


def run_loader(prefix, probe, loader, state, log_path):
    log_path.unlink(missing_ok=True)
    proc = prefix.wine(probe, loader, state.options, state.user_data_folder, env=state.env,
                       check=False, timeout=120)
    text = proc.stdout.decode(errors="replace").strip().splitlines()
    try:
        seen = json.loads(text[-1]) if text else {"probe": f"exit {proc.returncode}"}
    except json.JSONDecodeError:
        seen = {"probe": text[-1]}
    if "probe" in seen:
        # No answer: what Wine and the probe said tells a process that never started from
        # a probe that failed.
        seen["stderr"] = proc.stderr.decode(errors="replace").strip()[-300:]
    log = []
    if log_path.exists():
        log = [json.loads(l) for l in log_path.read_text(encoding="utf-8").splitlines() if l]
    calls = [e for e in log if e.get("call") == "CreateWebViewEnvironmentWithOptionsInternal"]
    seen["export_calls"] = [
        {"dll_folder": c.get("runtime_folder"), "check_running_instance":
         c.get("check_running_instance"), "runtime_type": c.get("runtime_type"),
         "user_data_folder": c.get("user_data_folder"),
         "options": bool(c.get("options", {}).get("present"))} for c in calls]
    return seen


def main():
    packages, prefix_dir, probe, standin = sys.argv[1:5]
    only = sys.argv[5] if len(sys.argv) > 5 else ""
    states = {name: state for name, state in STATES.items() if only in name}
    package = sdk.require(packages)
    microsoft = windows_path(package / "build" / "native" / "x64" / "WebView2Loader.dll")
    prefix = wine_rig.existing(prefix_dir)
    work = Path(probe).resolve().parent / "loader-differential"
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    log_path = work / "standin-log.jsonl"
    disagreements = 0
    results = {}
    if prefix.wait_idle(timeout=30):
        prefix.kill()
    with prefix.xvfb(800, 600):
        for name, state in states.items():
            session = {"log": windows_path(log_path), "browser_version": state.fixed or "1.0",
                       "faults": state.faults, "steps": []}
            prepare(prefix, state, standin, session)
            theirs = run_loader(prefix, probe, microsoft, state, log_path)
            ours = run_loader(prefix, probe, "ours", state, log_path)
            agree = theirs == ours
            disagreements += not agree
            results[name] = {"agree": agree, "microsoft": theirs, "ours": ours}
            print(f"{'agree   ' if agree else 'DISAGREE'}  {name}", flush=True)
            print(f"    microsoft: {json.dumps(theirs)}")
            if not agree:
                print(f"    ours:      {json.dumps(ours)}")
        reset_registry(prefix)
    (work / "results.json").write_text(json.dumps(results, indent=1), encoding="utf-8")
    print(f"{len(states) - disagreements} passed, {disagreements} failed")
    return 1 if disagreements else 0


if __name__ == "__main__":
    sys.exit(main())
