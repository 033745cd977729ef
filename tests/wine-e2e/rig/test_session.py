#!/usr/bin/env python3
"""Runs the shipped program against the stand-in WebView2 runtime in one configuration
and checks, from the runtime's log, the handlers' records and the process's exit, what
the program handed to the runtime and to Windows.

usage: test_session.py CASE PREFIX_DIR PROGRAM_EXE RUNTIME_DLL RUN_PROGRAM_EXE WORK_DIR
                       [NAVPROBE_EXE]
"""

import json
import re
import shutil
import subprocess
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path, PureWindowsPath

import recovery
import session_table as table
import wine_rig

GUID = "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
VERSION = "145.0.3800.47"
MACHINE_ROOT = PureWindowsPath(r"C:\Program Files (x86)\Microsoft\EdgeWebView\Application")
FAIL_FAST = 0xC0000409
SETUP_FAILURE = "Failed to setup app: error encountered during setup hook: "


@dataclass
class Case:
    install: str  # "machine" or "user"
    dpi: int = 96
    locale: str = "en_US.UTF-8"
    language: str = "en-US"
    full_session: bool = False
    faults: dict = field(default_factory=dict)
    failure_hresult: str = ""  # the set-up must fail with this code
    trace_loader: bool = False
    screen: tuple = (1920, 1080)
    # A per-user entry left behind by an uninstalled runtime, naming a folder that is gone.
    stale_user_entry: bool = False
    # A failed start is tried once more, as by Microsoft's loader.
    export_calls: int = 1
    # Moved to a monitor of this DPI, Windows suggesting the window's size scaled to it.
    dpi_change: int = 0
    # The user closes the window before the web view exists: the program ends quietly.
    closed_early: bool = False
    # The test program whose navigation callback throws for /throw (throwing/main.cpp).
    throwing: bool = False
    # The browser process or the page stops working (recovery.py): the name of the plan.
    recovery: str = ""


CASES = {
    "machine-96dpi": Case("machine", full_session=True, trace_loader=True),
    "user-144dpi": Case("user", dpi=144, locale="de_DE.UTF-8", language="de-DE",
                        full_session=True, trace_loader=True, screen=(2880, 1800)),
    # A screen smaller than the window: not shrunk, overhanging by half on each side.
    # Then moved to a 144-DPI monitor: the larger size is not clamped by the old one.
    "overhang-96dpi": Case("machine", screen=(1024, 768), dpi_change=144),
    "machine-behind-stale-user-entry": Case("machine", stale_user_entry=True),
    "settings-base-only": Case("machine", faults={"settings_level": 1}),
    "settings-without-9": Case("machine", faults={"settings_level": 8}),
    # A runtime without ICoreWebView2_18: no LaunchingExternalUriScheme to handle.
    "webview-without-18": Case("machine", faults={"webview_level": 17}),
    "environment-fails": Case("machine", faults={"environment": "0x80004005"},
                              failure_hresult="80004005", export_calls=2),
    "environment-call-fails": Case("machine", faults={"environment_call": "0x80070005"},
                                   failure_hresult="80070005", export_calls=2),
    # A cold runtime start: the window is there, visible, while the environment is awaited.
    "slow-environment": Case("machine", faults={"environment_delay_ms": 3000}),
    # The user closes the window while the environment is awaited: a close, not a failure.
    "closed-during-wait": Case("machine", faults={"environment_delay_ms": 6000,
                                                  "close_window_after_ms": 1500},
                               closed_early=True),
    # A quit message with the window still open during that wait: the set-up fails.
    "quit-during-wait": Case("machine", faults={"environment_delay_ms": 6000,
                                                "quit_after_ms": 1500},
                             failure_hresult="message loop ended while waiting"),
    "throwing-callback": Case("machine", throwing=True),
    "controller-fails": Case("machine", faults={"controller": "0x8007139F"},
                             failure_hresult="8007139F"),
    "setting-refused": Case("machine", faults={"refuse_setting": "IsZoomControlEnabled"},
                            failure_hresult="80070005"),
    # The browser process ends once: the same window gets a new web view.
    "browser-exits-once": Case("machine", recovery="once", export_calls=2),
    # The user closes the window while it waits for a new browser: a quiet end.
    "browser-exits-then-closed": Case("machine", recovery="closed"),
    # It keeps ending: three rebuilds, then the program ends as a failed start does.
    "browser-exits-repeatedly": Case("machine", recovery="repeatedly", export_calls=4),
    # It ends before the first build is done: a failed start, no rebuild.
    "browser-exits-during-build": Case(
        "machine", faults={"browser_exit_at": "scripts"},
        failure_hresult="browser process ended while waiting for the page scripts"),
    # The page stops answering: the not-responding offer, Reload, Wait, recovery.
    "page-unresponsive": Case("machine", recovery="unresponsive", export_calls=2),
}


class Checks:
    def __init__(self):
        self.failed = 0

    def __call__(self, name, ok, detail=""):
        print(f"{'ok  ' if ok else 'FAIL'}  {name}" + (f": {detail}" if detail and not ok else ""))
        if not ok:
            self.failed += 1
        return ok

    def info(self, text):
        print(f"      {text}")


def windows_path(unix_path):
    return "Z:" + str(Path(unix_path).resolve()).replace("/", "\\")


def reg_string(value):
    return wine_rig.reg_string(str(value))


# --- installing the stand-in ----------------------------------------------------------------
def install(prefix, case, runtime_dll, session, work):
    user_root = prefix.local_app_data() / "Microsoft" / "EdgeWebView" / "Application"
    for root in (MACHINE_ROOT, user_root):
        shutil.rmtree(prefix.unix_path(root), ignore_errors=True)
    folder = (user_root if case.install == "user" else MACHINE_ROOT) / VERSION
    dll_dir = prefix.unix_path(folder / "EBWebView" / "x64")
    dll_dir.mkdir(parents=True)
    shutil.copy2(runtime_dll, dll_dir / "EmbeddedBrowserWebView.dll")
    (dll_dir / "session.json").write_text(json.dumps(session), encoding="utf-8")

    hive = "HKEY_CURRENT_USER" if case.install == "user" else "HKEY_LOCAL_MACHINE"
    view = "" if case.install == "user" else r"\Wow6432Node"
    edge_update = rf"{hive}\Software{view}\Microsoft\EdgeUpdate"
    dpi = f"dword:{case.dpi:08x}"
    lines = [
        r"[-HKEY_CURRENT_USER\Software\Microsoft\EdgeUpdate]",
        r"[-HKEY_LOCAL_MACHINE\Software\Microsoft\EdgeUpdate]",
        r"[-HKEY_LOCAL_MACHINE\Software\Wow6432Node\Microsoft\EdgeUpdate]",
        "",
        rf"[{edge_update}\Clients\{GUID}]",
        f'"pv"={reg_string(VERSION)}',
        f'"name"={reg_string("Microsoft Edge WebView2 Runtime")}',
        "",
        r"[HKEY_CURRENT_USER\Control Panel\Desktop]",
        f'"LogPixels"={dpi}',
        r"[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts]",
        f'"LogPixels"={dpi}',
        r"[HKEY_CURRENT_USER\Software\Wine\Debug]",
        '"RelayInclude"="RegGetValueW;GetFileAttributesW;LoadLibraryW;LoadLibraryExW;'
        'CreateWindowExW;OutputDebugStringW;ShellExecuteExW"',
        "",
    ]
    lines += [rf"[{edge_update}\ClientState\{GUID}]", f'"EBWebView"={reg_string(folder)}', ""]
    if case.stale_user_entry:
        lines += [rf"[HKEY_CURRENT_USER\Software\Microsoft\EdgeUpdate\ClientState\{GUID}]",
                  f'"EBWebView"={reg_string(user_root / VERSION)}', ""]
    prefix.import_reg("\n".join(lines) + "\n")
    return folder


# --- the session ----------------------------------------------------------------------------
THROWING = [
    # (uri, cancelled): the callback throws for /throw; the program goes on deciding.
    (table.APP + "/throw", True),
    (table.FOREIGN, False),
    (table.APP + "/throw?again", True),
    ("mailto:after-throw@example.com", True),
    (table.START, False),
]
THROWING_HANDOFFS = ["mailto:after-throw@example.com"]
THROWN_LINE = ("stopped an exception at a WebView2 handler: navigation callback failed for " +
               table.APP + "/throw")


def session_steps(case, work=None):
    scale = case.dpi / 96
    steps = [{"do": "probe", "tag": "initial"}]
    if case.recovery:
        return steps + recovery.steps(case.recovery, work)
    if case.throwing:
        return steps + [{"do": "navigate", "uri": uri, "pause_ms": table.HANDOFF_PAUSE_MS}
                        for uri, _cancel in THROWING] + [{"do": "close"}]
    if case.dpi_change:
        grow = case.dpi_change / case.dpi
        steps.append({"do": "dpi_changed", "dpi": case.dpi_change,
                      "width": round(1288 * grow), "height": round(867 * grow)})
    if not case.full_session:
        return steps + [{"do": "close"}]
    steps += [
        {"do": "resize", "width": 100, "height": 1050}, {"do": "probe", "tag": "min-width"},
        {"do": "resize", "width": 1400, "height": 100}, {"do": "probe", "tag": "min-height"},
        {"do": "resize", "width": round(1000 * scale), "height": round(700 * scale)},
        {"do": "probe", "tag": "resized"},
    ]
    for _name, uri, redirects, outcomes, *options in table.NAVIGATIONS:
        step = {"do": "navigate", "uri": uri, "redirects": redirects, **(options[0] if options else {})}
        if any(handoff for _cancel, handoff in outcomes):
            step["pause_ms"] = table.HANDOFF_PAUSE_MS
        steps.append(step)
    for _name, uri, user, handoff in table.LAUNCHES:
        step = {"do": "launch_external", "uri": uri, "user": user}
        if handoff:
            step["pause_ms"] = table.HANDOFF_PAUSE_MS
        steps.append(step)
    steps.append({"do": "probe", "tag": "before-burst", "pause_ms": table.REFILL_PAUSE_MS})
    steps.append({"do": "navigate_each", "uris": table.BURST})
    for source, message, _expected in table.MESSAGES:
        step = {"do": "message", "source": source}
        if isinstance(message, tuple):
            step["json"] = message[1]
        else:
            step["string"] = message
        steps.append(step)
    steps += [{"do": "new_window", "uri": "https://example.com/popup"},
              {"do": "probe", "tag": "final", "pause_ms": table.REFILL_PAUSE_MS},
              {"do": "close", "then_navigate": table.AFTER_CLOSE}]
    return steps


def expected_handoffs(case):
    if case.recovery:
        return recovery.HANDOFFS.get(case.recovery, [])
    if case.throwing:
        return THROWING_HANDOFFS
    if not case.full_session:
        return []
    return ([handoff for _n, _u, _r, outcomes, *_options in table.NAVIGATIONS
             for _cancel, handoff in outcomes if handoff is not None] +
            [handoff for *_rest, handoff in table.LAUNCHES if handoff is not None] +
            table.BURST_HANDED + [table.AFTER_CLOSE])


def run(prefix, program, run_program, env, errors_path):
    """Runs the program as a Windows parent would. Returns its exit status, its own
    standard error (kept apart from Wine's, whose relay trace may split a long line
    around the program's), Wine's standard error, the processes left and the time."""
    started = time.monotonic()
    errors_path.unlink(missing_ok=True)
    try:
        proc = prefix.wine(run_program, windows_path(program), windows_path(errors_path),
                           timeout=120, env=env, check=False)
    except subprocess.TimeoutExpired:
        # The window never closed: end everything and report no exit status.
        prefix.kill()
        proc = subprocess.CompletedProcess([], None, b"", b"timed out after 120 s\n")
    elapsed = time.monotonic() - started
    # Nothing of the run may stay behind: handlers, the program, a debugger.
    stray = prefix.wait_idle(timeout=30)
    if stray:
        prefix.kill()
    stdout = proc.stdout.decode(errors="replace")
    wine_stderr = proc.stderr.decode(errors="replace")
    program_stderr = errors_path.read_text(errors="replace") if errors_path.exists() else ""
    status = None
    for line in stdout.splitlines():
        if line.startswith("{\"exit_code\""):
            status = json.loads(line)["exit_code"]
    return status, program_stderr, wine_stderr, stray, elapsed


def read_log(path):
    if not path.exists():
        return []
    return [json.loads(line) for line in path.read_text(encoding="utf-8").splitlines() if line]


# --- checks ---------------------------------------------------------------------------------
def trunc_half(n):
    return n // 2 if n >= 0 else -((-n) // 2)


def check_loader(check, log, case, folder, stderr):
    creations = [e for e in log if e.get("call") == "CreateWebViewEnvironmentWithOptionsInternal"]
    check(f"loader: runtime entry point called {case.export_calls} time(s)",
          len(creations) == case.export_calls, f"{len(creations)} calls")
    if not creations:
        return None
    call = creations[-1]
    check(f"loader: runtime found where installed ({case.install})",
          call["runtime_folder"].lower() == str(folder / "EBWebView" / "x64").lower(),
          call["runtime_folder"])
    check("loader: installed runtime (runtime type 0)", call["runtime_type"] == 0,
          str(call["runtime_type"]))
    check("loader: COM apartment of the calling thread is an STA", call["apartment"] == "sta",
          call["apartment"])
    shown = [w for w in call.get("thread_windows", []) if w.get("title") == "QUARVEL"]
    check("window: visible before the environment is asked for",
          len(shown) == 1 and shown[0]["visible"] is True, json.dumps(call.get("thread_windows")))
    if case.trace_loader:
        check_runtime_check(check, stderr)
    return call


def check_runtime_check(check, stderr):
    """From Wine's relay trace: the program's look-ups of the runtime's DLL before and after
    its main window was created."""
    events = []
    for line in stderr.splitlines():
        m = re.search(r":Call [\w.]*\.(\w+)\((.*)\) ret=", line)
        if not m:
            continue
        function, args = m.groups()
        if function == "GetFileAttributesW" and "EmbeddedBrowserWebView.dll" in args:
            events.append("probe")
        elif function.startswith("LoadLibrary") and "EmbeddedBrowserWebView.dll" in args:
            events.append("load")
        elif function == "CreateWindowExW" and 'L"QUARVEL"' in args:
            events.append("window")
    if not check("loader: relay trace shows the main window's creation", "window" in events,
                 "no CreateWindowExW(\"QUARVEL\") in the trace"):
        return
    before = events[:events.index("window")]
    check("runtime check: exactly one runtime look-up before any window",
          before.count("probe") == 1 and "load" not in before, f"sequence {events}")
    check("runtime check: the runtime is loaded only after the window exists",
          "load" in events[events.index("window"):], f"sequence {events}")


def check_environment(check, call, case, prefix):
    options = call["options"]
    check("environment: options object passed", options.get("present") is True)

    def value(name):
        return options.get(name, {}).get("value")

    args = value("AdditionalBrowserArguments")
    check("environment: browser arguments (105 characters, exact)",
          args == table.BROWSER_ARGUMENTS and len(args) == 105, repr(args))
    check(f"environment: language {case.language}", value("Language") == case.language,
          repr(value("Language")))
    check(f"environment: target browser version {table.TARGET_VERSION}",
          value("TargetCompatibleBrowserVersion") == table.TARGET_VERSION,
          repr(value("TargetCompatibleBrowserVersion")))
    for name in ("AdditionalBrowserArguments", "Language", "TargetCompatibleBrowserVersion"):
        allocated = options.get(name, {}).get("cotaskmem")
        if allocated in (0, 1):
            check(f"environment: {name} string allocated with CoTaskMemAlloc", allocated == 1)
    expected_folder = str(prefix.local_app_data() / table.IDENTIFIER)
    check("environment: user data folder %LOCALAPPDATA%\\" + table.IDENTIFIER,
          call["user_data_folder"] == expected_folder,
          f"{call['user_data_folder']!r} != {expected_folder!r}")
    check("environment: user data folder exists when the environment is created",
          call["user_data_folder_exists"] is True)
    offered = [k for k in sorted(options) if k.startswith("Options") and options[k]["offered"]]
    print(f"      option interfaces offered by the program: {offered or 'none'}")
    # Whatever option interfaces the program offers must report WebView2's defaults.
    mismatched = [f"{key}.{name}={got}" for key, name, allowed in OPTION_DEFAULTS
                  if options.get(key, {}).get("offered", True)
                  and (got := option_value(options, key, name)) not in allowed]
    check("environment: every other option at WebView2's default", not mismatched,
          ", ".join(mismatched))
    check("environment: no WEBVIEW2_* variable in the program's environment",
          call.get("webview2_variables") == {}, json.dumps(call.get("webview2_variables")))


# (where, property, accepted values): WebView2's defaults for the options it reads.
OPTION_DEFAULTS = [
    (None, "AllowSingleSignOnUsingOSPrimaryAccount", [False]),
    ("Options2", "ExclusiveUserDataFolderAccess", [False]),
    ("Options3", "IsCustomCrashReportingEnabled", [False]),
    ("Options4", "CustomSchemeRegistrations", [0]),
    ("Options5", "EnableTrackingPrevention", [True]),
    ("Options6", "AreBrowserExtensionsEnabled", [False]),
    ("Options7", "ChannelSearchKind", [0]),
    # Every channel; Microsoft's own options object also sets an undocumented bit 0x10.
    ("Options7", "ReleaseChannels", [0xF, 0x1F]),
    ("Options8", "ScrollBarStyle", [0]),
]


def option_value(options, key, name):
    entry = (options if key is None else options.get(key, {})).get(name, {})
    return entry.get("count", entry.get("value"))


def check_settings(check, log, level, refused=None):
    expected = [(name, value) for name, value, needs in table.SETTINGS if needs <= level]
    if refused:
        expected = expected[:[n for n, _ in expected].index(refused) + 1]
    puts = [(e["name"], e["value"]) for e in log
            if e.get("call", "").startswith("settings.put")]
    check(f"settings: applied in order with their values (Settings{level} offered)",
          puts == expected, f"got {puts}")


def check_window(check, log, case):
    windows = {e["tag"]: e for e in log if e.get("event") == "window"}
    initial = windows.get("initial")
    if not check("window: exists when the session starts", bool(initial and initial["window"])):
        return
    s = case.dpi / 96
    check(f"window: title \"QUARVEL\"", initial["title"] == "QUARVEL", repr(initial["title"]))
    check(f"window: DPI {case.dpi}", initial["dpi"] == case.dpi, str(initial["dpi"]))
    client = initial["client_rect"]
    size = [client["right"] - client["left"], client["bottom"] - client["top"]]
    want = [round(1280 * s), round(840 * s)]
    check(f"window: client area {want[0]}x{want[1]}", size == want, f"{size}")
    frame = initial["overlapped_frame"]
    frame_w = frame["right"] - frame["left"]
    frame_h = frame["bottom"] - frame["top"]
    min_track = [round(420 * s) + frame_w, round(640 * s) + frame_h]
    check(f"window: minimum track size {min_track} (420x640 logical plus frame)",
          initial["min_track"] == min_track, f"{initial['min_track']}")
    work = initial["work_area"]
    outer_w = want[0] + frame_w
    outer_h = want[1] - frame["top"]  # title bar and top border; bottom border not counted
    left = work["left"] + trunc_half(work["right"] - work["left"] - outer_w)
    top = work["top"] + trunc_half(work["bottom"] - work["top"] - outer_h)
    placed = [initial["window_rect"]["left"], initial["window_rect"]["top"]]
    check(f"window: centred in the work area at {[left, top]}", placed == [left, top],
          f"at {placed}, work area {work}")
    if case.dpi_change:
        moved = [e for e in log if e.get("event") == "dpi_changed"]
        sizes = [[r["right"] - r["left"], r["bottom"] - r["top"]]
                 for e in moved for r in (e["suggested"], e["window"])]
        check(f"window: at {case.dpi_change} DPI it takes the suggested size, unclamped",
              len(sizes) == 2 and sizes[0] == sizes[1], json.dumps(moved))
    check("window: no class background brush (no light flash before the page paints)",
          initial.get("class_background") is False, repr(initial.get("class_background")))
    icon = initial["icon_big"] or initial["class_icon"]
    check("window: icon set", bool(icon and icon.get("valid")), json.dumps(initial["icon_big"]))
    big = round(32 * s)
    check(f"window: large icon {big}x{big} pixels with alpha at this DPI",
          bool(icon) and [icon.get("width"), icon.get("height"), icon.get("bits")] == [big, big, 32],
          json.dumps(icon))
    check("window: visible", initial["visible"] is True)
    check("window: web view placed in the top-level window", initial["parent_is_top_level"])
    check("window: controller bounds equal the client rectangle",
          initial["bounds_set"] and initial["bounds"] == client,
          f"bounds {initial['bounds']}, client {client}")
    check("window: focus handed to the web view", initial["focus_on_host"] is True)
    if not case.full_session:
        return
    for tag, limited in (("min-width", 0), ("min-height", 1)):
        probe = windows.get(tag)
        if not check(f"window: {tag} probe ran", probe is not None):
            continue
        c = probe["client_rect"]
        got = [c["right"] - c["left"], c["bottom"] - c["top"]]
        minimum = [round(420 * s), round(640 * s)]
        other = 1 - limited
        check(f"window: dragging smaller stops at the {'width' if limited == 0 else 'height'} "
              f"{minimum[limited]} on its own",
              got[limited] == minimum[limited] and got[other] > minimum[other], f"client {got}")
    for tag in ("min-width", "min-height", "resized"):
        probe = windows.get(tag)
        if probe:
            check(f"window: bounds follow the client area after resizing ({tag})",
                  probe["bounds"] == probe["client_rect"],
                  f"bounds {probe['bounds']}, client {probe['client_rect']}")
    resizes = [e for e in log if e.get("event") == "resized"]
    check("window: every resize reached the web view as new bounds",
          all(e["bounds"] == e["client"] for e in resizes), json.dumps(resizes))
    final = windows.get("final")
    if final:
        check("window: title unchanged after the page asked to set it",
              final["title"] == "QUARVEL", repr(final["title"]))


def check_scripts(check, log, navprobe_scripts):
    added = [e for e in log if e.get("call") == "webview.AddScriptToExecuteOnDocumentCreated"]
    scripts = [e["script"] for e in added]
    check("scripts: three texts added", len(scripts) == 3, f"{len(scripts)} added")
    head, tail = "if (window === window.top) {\n", "\n}\n"
    check("scripts: each limited to the top-level document",
          all(s.startswith(head) and s.endswith(tail) for s in scripts))
    markers = table.EXPECTED_SCRIPT_MARKERS
    check("scripts: bridge, link-opener listener and desktop page script, in that order",
          len(scripts) == 3 and all(m in s for m, s in zip(markers, scripts)))
    if navprobe_scripts is not None:
        check("scripts: texts equal what the program's shell injects (navprobe shell-scripts)",
              scripts == navprobe_scripts)
    navigate = [e["seq"] for e in log if e.get("call") == "webview.Navigate"]
    check("scripts: added before the first navigation",
          bool(navigate) and all(e["seq"] < navigate[0] for e in added))
    # WebView2 only promises a script for navigations started after its completion.
    completed = [e["seq"] for e in log if e.get("event") == "add_script_completed"]
    check("scripts: the first navigation waits for every script's completion",
          bool(navigate) and len(completed) == len(added) and
          all(seq < navigate[0] for seq in completed), f"completions {completed}, "
                                                       f"navigate {navigate[:1]}")


def check_navigation(check, log, case, decide):
    starts = [e for e in log if e.get("event") == "navigation_starting"]
    navigate = [e for e in log if e.get("call") == "webview.Navigate"]
    check("navigation: the program navigates once, to the start address",
          [e["uri"] for e in navigate] == [table.START], json.dumps([e["uri"] for e in navigate]))
    if not starts:
        check("navigation: events delivered", False)
        return
    check("navigation: first start is the start address and proceeds",
          starts[0]["uri"] == table.START and not starts[0]["cancel"], json.dumps(starts[0]))
    check("navigation: the program handles NavigationStarting (one handler)",
          all(e["handlers"] == 1 for e in starts), "")
    if not case.full_session:
        return
    expected = []
    for name, uri, redirects, outcomes, *options in table.NAVIGATIONS:
        # The filter alone (navprobe) knows nothing of who navigates.
        by_script = bool(options) and options[0].get("user") is False
        for target, outcome in zip([uri] + redirects, outcomes):
            expected.append((name, target, outcome, by_script))
    scripted = starts[1:len(expected) + 1]
    check("navigation: every scripted start was delivered",
          len(starts) - 1 == len(expected) + len(table.BURST) + 1,
          f"{len(starts) - 1} of {len(expected) + len(table.BURST) + 1}")
    check("navigation: the start after the close was posted is cancelled",
          starts[-1]["uri"] == table.AFTER_CLOSE and starts[-1]["cancel"], json.dumps(starts[-1]))
    for (name, uri, (cancel, handoff), by_script), event in zip(expected, scripted):
        check(f"navigation: {name}: {'cancelled' if cancel else 'proceeds'}",
              event["uri"] == uri and event["cancel"] == cancel, json.dumps(event))
        if decide is not None and not by_script:
            answer = decide.get(uri)
            check(f"navigation: {name}: agrees with navprobe decide",
                  answer == {"proceed": not cancel, "handoff": handoff}, json.dumps(answer))


def check_launches(check, log, case):
    launches = [e for e in log if e.get("event") == "launching_external_uri_scheme"]
    registered = [e for e in log if e.get("call") == "webview.add_LaunchingExternalUriScheme"]
    if case.faults.get("webview_level", 18) < 18:
        check("frames: no ICoreWebView2_18, no LaunchingExternalUriScheme handler",
              not registered, json.dumps(registered))
        return
    check("frames: one LaunchingExternalUriScheme handler", len(registered) == 1,
          json.dumps(registered))
    if not case.full_session:
        return
    check("frames: every scripted launch was delivered", len(launches) == len(table.LAUNCHES),
          f"{len(launches)} of {len(table.LAUNCHES)}")
    for (name, uri, user, _handoff), event in zip(table.LAUNCHES, launches):
        check(f"frames: {name}: cancelled, WebView2 asks nobody",
              event["uri"] == uri and event["user_initiated"] == user and event["cancel"]
              and event["handlers"] == 1, json.dumps(event))


def check_burst(check, log, case, program_stderr):
    if not case.full_session:
        return
    starts = [e for e in log if e.get("event") == "navigation_starting"]
    burst = starts[-len(table.BURST) - 1:-1]
    check("rate: the burst's navigations were all cancelled",
          [e["uri"] for e in burst] == table.BURST and all(e["cancel"] for e in burst),
          json.dumps(burst))
    check("rate: one line on standard error for the dropped hand-offs",
          program_stderr.strip().splitlines() == [table.RATE_LINE], program_stderr[-400:])


def check_handoffs_after_handlers(check, stderr, count):
    """From Wine's relay trace: every ShellExecuteExW ran outside the runtime's event
    handlers (the stand-in marks where it invokes them)."""
    inside, calls, nested = False, 0, 0
    for line in stderr.splitlines():
        m = re.search(r":Call [\w.]*\.(\w+)\((.*)\) ret=", line)
        if not m:
            continue
        function, args = m.groups()
        if function == "OutputDebugStringW" and "qv-standin: handlers" in args:
            inside = "handlers begin" in args
        elif function == "ShellExecuteExW":
            calls += 1
            nested += inside
    check(f"hand-off: {count} ShellExecuteExW calls, none inside an event handler",
          calls == count and nested == 0, f"{calls} calls, {nested} inside a handler")


def check_handoffs(check, records, case):
    want = sorted(expected_handoffs(case))
    # A split command line shows as the JSON of its pieces, never as an address.
    got = sorted(r["argv"][1] if len(r["argv"]) == 2 else json.dumps(r["argv"][1:])
                 for r in records)
    check("hand-off: each handed-off address reached its handler as one argument",
          all(len(r["argv"]) == 2 for r in records), json.dumps([r["argv"] for r in records]))
    check(f"hand-off: the handlers received exactly the {len(want)} expected addresses",
          got == want, f"missing {[w for w in want if w not in got]}, "
                       f"unexpected {[g for g in got if g not in want]}")


def check_bridge(check, log, bridge_answers):
    posted = [e for e in log if e.get("call") == "webview.PostWebMessageAsString"]
    posted_json = [e for e in log if e.get("call") == "webview.PostWebMessageAsJson"]
    replies = {}
    for e in posted:
        try:
            reply = json.loads(e["text"])
            replies.setdefault(reply.get("id"), []).append(reply)
        except (ValueError, AttributeError):
            check("bridge: replies are JSON texts", False, e["text"])
    check("bridge: replies posted as strings (never as JSON values)", not posted_json,
          json.dumps(posted_json))
    for source, message, expected in table.MESSAGES:
        text = json.dumps(message[1]) if isinstance(message, tuple) else message
        try:
            message_id = json.loads(text).get("id") if not isinstance(message, tuple) else \
                message[1]["id"]
        except ValueError:
            message_id = None
        got = replies.pop(message_id, []) if message_id is not None else []
        label = f"bridge: {text[:60]} from {source}"
        if expected is table.REFUSED_OR_NONE:
            check(f"{label}: not allowed", all("ok" not in r for r in got), json.dumps(got))
        elif expected is None:
            check(f"{label}: no reply", got == [], json.dumps(got))
        else:
            check(f"{label}: refused with \"{expected}\"",
                  got == [{"id": message_id, "error": expected}], json.dumps(got))
            if bridge_answers is not None:
                answer = bridge_answers.get((source, text))
                check(f"{label}: agrees with navprobe bridge",
                      answer is not None and json.loads(answer) == {"id": message_id,
                                                                    "error": expected},
                      repr(answer))
    leftover = [r for rs in replies.values() for r in rs]
    check("bridge: no reply to anything else", not leftover, json.dumps(leftover))


def check_ended_during_wait(check, log):
    completed = [e for e in log if e.get("event") == "environment_completed"]
    check("wait: the program ended without waiting for the environment", not completed,
          json.dumps(completed))


def check_closed_early(check, log, status, program_stderr, records):
    closed = [e for e in log if e.get("event") == "window_closed_by_user"]
    check("close: the user closed the visible window during the wait",
          len(closed) == 1 and closed[0]["windows"] == ["QUARVEL"], json.dumps(closed))
    check_ended_during_wait(check, log)
    check("close: exit status 0, no fail-fast (nothing for Windows Error Reporting)",
          status == 0, repr(status))
    check("close: standard error is empty", program_stderr.strip() == "", program_stderr[-300:])
    check("close: nothing handed to Windows", not records, json.dumps(records))


def check_throwing(check, log, status, program_stderr, records):
    starts = [e for e in log if e.get("event") == "navigation_starting"][1:]
    check("exception: every navigation after the first was delivered",
          [e["uri"] for e in starts] == [uri for uri, _cancel in THROWING],
          json.dumps([e["uri"] for e in starts]))
    for (uri, cancel), event in zip(THROWING, starts):
        thrown = "/throw" in uri
        check(f"exception: {uri}: {'cancelled' if cancel else 'proceeds'}"
              + (", the handler failed with E_FAIL" if thrown else ""),
              event["cancel"] == cancel and
              event["handler_results"] == (["0x80004005"] if thrown else ["0x00000000"]),
              json.dumps(event))
    check("exception: reported once on standard error, for the first throw only",
          program_stderr.strip().splitlines() == [THROWN_LINE], program_stderr[-400:])
    check("exception: the hand-off after it still reached its handler",
          sorted(r["argv"][1] for r in records) == THROWING_HANDOFFS, json.dumps(records))
    check("exception: closing the window still ends the process with status 0", status == 0,
          repr(status))


# --- navprobe, the program's own policy as a second opinion ------------------------------
def navprobe_opinions(prefix, navprobe):
    if navprobe is None:
        return None, None, None
    uris = [t for _n, uri, redirects, _o, *_options in table.NAVIGATIONS for t in [uri] + redirects]
    proc = prefix.wine(navprobe, "decide", stdin="".join(json.dumps(u) + "\n" for u in uris).encode())
    decide = dict(zip(uris, (json.loads(l) for l in proc.stdout.decode().splitlines())))
    proc = prefix.wine(navprobe, "shell-scripts")
    scripts = json.loads(proc.stdout.decode())
    requests = []
    for source, message, _e in table.MESSAGES:
        text = json.dumps(message[1]) if isinstance(message, tuple) else message
        requests.append((source, text))
    proc = prefix.wine(navprobe, "bridge", stdin="".join(
        json.dumps({"source": s, "message": t}) + "\n" for s, t in requests).encode())
    bridge = dict(zip(requests, (json.loads(l) for l in proc.stdout.decode().splitlines())))
    return decide, scripts, bridge


def main():
    if len(sys.argv) not in (7, 8):
        print(__doc__, file=sys.stderr)
        return 2
    case_name, prefix_dir, program, runtime_dll, run_program, work = sys.argv[1:7]
    navprobe = Path(sys.argv[7]) if len(sys.argv) == 8 else None
    case = CASES[case_name]
    prefix = wine_rig.existing(prefix_dir)
    work = Path(work) / case_name
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    log_path = work / "runtime-log.jsonl"

    session = {"log": windows_path(log_path), "browser_version": VERSION, "faults": case.faults,
               "steps": session_steps(case, work)}
    # Every Wine process of this test, the prefix's services included, must see this
    # test's display, so no server of an earlier test may still be running.
    if prefix.wait_idle(timeout=30):
        prefix.kill()
    with prefix.xvfb(*case.screen):
        return run_case(case_name, case, prefix, session, program, runtime_dll, run_program,
                        work, log_path, navprobe)


def run_case(case_name, case, prefix, session, program, runtime_dll, run_program, work,
             log_path, navprobe):
    timings = {}
    phase_start = time.monotonic()
    folder = install(prefix, case, runtime_dll, session, work)
    timings["install"] = time.monotonic() - phase_start
    profile = prefix.unix_path(prefix.local_app_data() / table.IDENTIFIER)
    shutil.rmtree(profile, ignore_errors=True)
    wine_rig.clear_records(prefix)
    phase_start = time.monotonic()
    decide, scripts, bridge = navprobe_opinions(prefix, navprobe) if case.full_session else \
        (None, None, None)
    timings["navprobe"] = time.monotonic() - phase_start

    env = {"LC_ALL": case.locale, "LANG": case.locale}
    if case.trace_loader:
        env["WINEDEBUG"] = wine_rig.WINEDEBUG + ",+relay"
    phase_start = time.monotonic()
    with recovery.screenshots(log_path, prefix.display):
        status, program_stderr, stderr, stray, elapsed = run(prefix, program, run_program, env,
                                                             work / "program-stderr.txt")
    timings["program"] = elapsed
    timings["until idle"] = time.monotonic() - phase_start - elapsed
    records = wine_rig.wait_for_records(prefix, len(expected_handoffs(case)), timeout=10)
    (work / "stderr.txt").write_text(stderr)
    log = read_log(log_path)
    check = Checks()
    print(f"case {case_name}: exit status {'none' if status is None else hex(status)}, "
          f"{len(log)} runtime log entries; seconds: " +
          ", ".join(f"{k} {v:.1f}" for k, v in timings.items()))

    call = check_loader(check, log, case, folder, stderr)
    if call:
        check_environment(check, call, case, prefix)
    check("profile folder created", profile.is_dir())
    # Wine's own messages (relay tracing; a crash report) start with a thread id; the
    # rest of its standard error is what run-program and Wine's loader said.
    wine_said = "\n".join(l for l in stderr.splitlines() if not re.match(r"[0-9a-f]{4}:", l))
    check("no crash: nothing unhandled reported by Wine",
          "Unhandled" not in program_stderr and "Unhandled" not in wine_said,
          (program_stderr + wine_said)[-400:])
    check("no stray processes after the program ended", not stray, json.dumps(stray))

    if case.recovery:
        recovery.check(case.recovery, check, log, status, program_stderr, records, work)
    elif case.closed_early:
        check_closed_early(check, log, status, program_stderr, records)
    elif case.throwing:
        check_throwing(check, log, status, program_stderr, records)
    elif case.failure_hresult:
        lines = [l for l in program_stderr.splitlines() if l.startswith(SETUP_FAILURE)]
        check("failure: set-up failure message on standard error",
              len(lines) == 1 and case.failure_hresult.lower() in lines[0].lower(),
              repr(program_stderr[-300:]))
        check("failure: exit status 0xC0000409", status == FAIL_FAST, repr(status))
        if "quit_after_ms" in case.faults:
            quits = [e for e in log if e.get("event") == "quit_posted"]
            check("failure: a quit message arrived during the wait", len(quits) == 1,
                  json.dumps(quits))
            check_ended_during_wait(check, log)
        if "refuse_setting" in case.faults:
            check_settings(check, log, 9, refused=case.faults["refuse_setting"])
        check("failure: nothing handed to Windows", not records, json.dumps(records))
    else:
        level = case.faults.get("settings_level", 9)
        check_settings(check, log, level)
        check_window(check, log, case)
        check_scripts(check, log, scripts)
        check_navigation(check, log, case, decide)
        check_launches(check, log, case)
        check_handoffs(check, records, case)
        if case.trace_loader:
            check_handoffs_after_handlers(check, stderr, len(expected_handoffs(case)))
        if case.full_session:
            after = [e for e in log if e.get("event") == "after_close"]
            check("COM: the thread is still in its apartment after the window is gone, where "
                  "a hand-off posted before then runs",
                  len(after) == 1 and after[0]["apartment"] == "sta", json.dumps(after))
            check_bridge(check, log, bridge)
            popup = [e for e in log if e.get("event") == "new_window_requested"]
            check("new-window request: WebView2 is kept from opening a window of its own",
                  len(popup) == 1 and not popup[0]["default_popup"], json.dumps(popup))
        check("closing the window ends the process with status 0", status == 0, repr(status))
        unloaded = [e for e in log if e.get("event") == "dll_unloaded"]
        check("the runtime DLL is unloaded only after all it handed out was released",
              all(e["objects_alive"] == 0 and e["runtimes_alive"] == 0 for e in unloaded),
              json.dumps(unloaded))
        if unloaded:
            check.info("the program unloads the runtime DLL with FreeLibrary before it exits")
        released = [e for e in log if e.get("event") == "runtime_released"]
        check("every runtime object the program was given was released before it ended",
              len(released) == 1, json.dumps(released))
        if case.full_session:
            check_burst(check, log, case, program_stderr)
        else:
            check("standard error is empty", program_stderr.strip() == "",
                  program_stderr[-300:])
    if check.failed:
        # Why the programs ended, in their own words: also how tools/second-try tells a
        # process Wine did not start from a failure of the program.
        print("standard error of the programs (the end):")
        for line in (wine_said + "\n" + program_stderr).strip().splitlines()[-20:]:
            print(f"  {line[:300]}")
    print(f"{check.failed} failed")
    return 1 if check.failed else 0


if __name__ == "__main__":
    sys.exit(main())
