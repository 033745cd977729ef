"""Sessions in which the browser process or the page stops working, and their checks:
the window's new web view after the browser process ended, the limit on rebuilds, and
the "not responding" offer for a page that stopped answering.

Each plan is the stand-in's steps after the first probe; the checks read the stand-in's
log, the program's standard error and exit status, and the handlers' records.
"""

import contextlib
import json
import subprocess
import threading
import time
from pathlib import Path

import session_table as table

SHOWN = table.APP + "/settings"
FAIL_FAST = 0xC0000409
CRASH_CODE = -1073741819  # 0xC0000005, as the stand-in's browser process ends
AFTER_REBUILD = "mailto:after-rebuild@example.com"
HANDOFFS = {"once": [AFTER_REBUILD]}
SCREENSHOT = "not-responding-offer.png"


def failed_line(kind, code):
    return f"window main: WebView2 ProcessFailed {kind}, exit code {code}"


def windows_path(unix_path):
    return "Z:" + str(Path(unix_path).resolve()).replace("/", "\\")


def steps(plan, work):
    shown = [{"do": "navigate", "uri": SHOWN}, {"do": "probe", "tag": "before", "pause_ms": 300}]
    if plan == "once":
        return shown + [
            {"do": "browser_exit", "order": "failed_first", "exit_code": CRASH_CODE},
            # Played by the new web view, once the program has navigated it.
            {"do": "probe", "tag": "after", "pause_ms": 300},
            {"do": "navigate", "uri": AFTER_REBUILD, "pause_ms": table.HANDOFF_PAUSE_MS},
            {"do": "close"}]
    if plan == "repeatedly":
        # Microsoft does not promise the order of ProcessFailed and BrowserProcessExited,
        # and a runtime may never say the second: each web view ends one way.
        return shown + [{"do": "browser_exit", "order": order, "exit_code": CRASH_CODE}
                        for order in ("no_exited_event", "exited_first", "failed_first",
                                      "failed_first")] + [{"do": "close"}]
    if plan == "closed":
        # Closed while the program waits for the old browser process to let go.
        return shown + [{"do": "browser_exit", "order": "no_exited_event",
                         "exit_code": CRASH_CODE, "close_window_after_ms": 1500}]
    if plan == "unresponsive":
        marker = windows_path(Path(work) / "screenshot.done")
        return shown + [
            # 1: several reports, one offer; Reload, which the page answers.
            {"do": "hang", "repeats": 2, "every_ms": 400},
            {"do": "offer", "press": "Reload", "screenshot": marker, "pause_ms": 300},
            {"do": "offer_gone"},
            # 2: the page answers again by itself: the offer goes away.
            {"do": "hang"},
            {"do": "offer", "pause_ms": 300},
            {"do": "recover"},
            {"do": "offer_gone"},
            # 3: Wait leaves the page alone.
            {"do": "hang"},
            {"do": "offer", "press": "Wait", "pause_ms": 300},
            {"do": "offer_gone", "pause_ms": 300},
            {"do": "recover", "pause_ms": 300},
            # 4: a Reload that the stuck page never answers: a new browser, which plays
            # the steps after this one.
            {"do": "hang", "reload": "ignored"},
            {"do": "offer", "press": "Reload", "pause_ms": 8000},
            {"do": "probe", "tag": "after", "pause_ms": 300},
            {"do": "close"}]
    raise ValueError(plan)


@contextlib.contextmanager
def screenshots(log_path, display):
    """While the program runs: when the stand-in asks for it (an "offer_screenshot"
    event), the screen is saved beside the log and the stand-in's marker file written."""
    stop = threading.Event()

    def watch():
        done = set()
        while not stop.is_set():
            try:
                lines = log_path.read_text(encoding="utf-8").splitlines()
            except OSError:
                lines = []
            for line in lines:
                entry = json.loads(line) if line.startswith("{") else {}
                if entry.get("event") != "offer_screenshot" or entry["seq"] in done:
                    continue
                done.add(entry["seq"])
                subprocess.run(["import", "-display", display, "-window", "root",
                                str(log_path.parent / SCREENSHOT)], timeout=60, check=False)
                marker = entry["marker"][2:].replace("\\", "/")
                Path(marker).write_text("done\n")
            time.sleep(0.1)

    thread = threading.Thread(target=watch, daemon=True)
    thread.start()
    try:
        yield
    finally:
        stop.set()
        thread.join(timeout=5)


def events(log, name):
    return [e for e in log if e.get("event") == name]


def calls(log, name):
    return [e for e in log if e.get("call") == name]


def check(plan, check, log, status, stderr, records, work):
    lines = stderr.strip().splitlines()
    {"once": check_once, "repeatedly": check_repeatedly, "closed": check_closed,
     "unresponsive": check_unresponsive}[plan](check, log, status, lines, records, work)


def check_same_window(check, log, creations):
    controllers = calls(log, "environment.CreateCoreWebView2Controller")
    check(f"rebuild: {creations} controllers, all in the same window",
          len(controllers) == creations and len({c["parent"] for c in controllers}) == 1,
          json.dumps(controllers))
    environments = calls(log, "CreateWebViewEnvironmentWithOptionsInternal")
    keys = [(e["user_data_folder"], json.dumps(e["options"], sort_keys=True)) for e in environments]
    check("rebuild: every environment with the same profile folder and options",
          len(set(keys)) == 1, json.dumps(keys))
    return environments


def check_after(check, log, environments, index):
    """The environment made at `index` came after the old browser's BrowserProcessExited."""
    exited = [e["seq"] for e in events(log, "browser_process_exited")]
    made = environments[index]["seq"]
    check(f"rebuild {index}: the new environment only after the old browser process exited",
          any(seq < made for seq in exited) and
          all(e["seq"] < made for e in events(log, "browser_process_ends")[:index]),
          f"exits {exited}, made at {made}")


def check_once(check, log, status, lines, records, work):
    environments = check_same_window(check, log, 2)
    if len(environments) == 2:
        check_after(check, log, environments, 1)
    navigate = [e["uri"] for e in calls(log, "webview.Navigate")]
    check("rebuild: the new web view shows the address that was shown",
          navigate == [table.START, SHOWN], json.dumps(navigate))
    scripts = calls(log, "webview.AddScriptToExecuteOnDocumentCreated")
    check("rebuild: the page scripts added again, the same", len(scripts) == 6 and
          [e["script"] for e in scripts[:3]] == [e["script"] for e in scripts[3:]],
          f"{len(scripts)} added")
    puts = [(e["name"], e["value"]) for e in log if e.get("call", "").startswith("settings.put")]
    settings = [(n, v) for n, v, _level in table.SETTINGS]
    check("rebuild: the browser settings applied again", puts == settings * 2, json.dumps(puts))
    for handler in ("NavigationStarting", "WebMessageReceived", "NewWindowRequested",
                    "ProcessFailed", "LaunchingExternalUriScheme"):
        added = calls(log, "webview.add_" + handler)
        check(f"rebuild: {handler} handled again", len(added) == 2, str(len(added)))
    probes = {e["tag"]: e for e in events(log, "window")}
    before, after = probes.get("before"), probes.get("after")
    if check("rebuild: the window probed before and after", bool(before and after)):
        check("rebuild: the window kept its place and size",
              before["window_rect"] == after["window_rect"],
              f"{before['window_rect']} -> {after['window_rect']}")
        check("rebuild: the new web view fills the client area",
              after["bounds_set"] and after["bounds"] == after["client_rect"],
              f"bounds {after['bounds']}, client {after['client_rect']}")
    got = [r["argv"][1:] for r in records]
    check("rebuild: a hand-off still reaches its handler", got == [[AFTER_REBUILD]], json.dumps(got))
    check("rebuild: ProcessFailed said once on standard error, with kind and exit code",
          lines == [failed_line("BROWSER_PROCESS_EXITED", CRASH_CODE)], json.dumps(lines))
    check("rebuild: closing the window afterwards ends with status 0", status == 0, repr(status))


def check_repeatedly(check, log, status, lines, records, work):
    environments = check_same_window(check, log, 4)
    ends = events(log, "browser_process_ends")
    check("limit: the browser process ended four times", len(ends) == 4, json.dumps(ends))
    if len(environments) == 4 and len(ends) == 4:
        # Ended without BrowserProcessExited: the rebuild waited its longest.
        gap = environments[1]["ms"] - ends[0]["ms"]
        check("limit: without BrowserProcessExited the rebuild waits about 5 s, no longer",
              4500 <= gap <= 9000, f"{gap} ms")
        for index in (2, 3):
            check_after(check, log, environments, index)
    want = [failed_line("BROWSER_PROCESS_EXITED", CRASH_CODE)] * 4 + [
        "window main: the browser process ended 4 times in a row, each within 60 s of the "
        "one before; giving up"]
    check("limit: each end said once, then the program gives up with a message",
          lines == want, json.dumps(lines))
    check("limit: exit status 0xC0000409, as a failed start", status == FAIL_FAST, repr(status))
    check("limit: nothing handed to Windows", not records, json.dumps(records))


def check_closed(check, log, status, lines, records, work):
    closed = events(log, "window_closed_by_user")
    environments = calls(log, "CreateWebViewEnvironmentWithOptionsInternal")
    check("closed during the rebuild: the window was closed, no new browser made",
          len(closed) == 1 and len(environments) == 1, json.dumps(closed))
    check("closed during the rebuild: standard error has only the ProcessFailed line",
          lines == [failed_line("BROWSER_PROCESS_EXITED", CRASH_CODE)], json.dumps(lines))
    check("closed during the rebuild: exit status 0", status == 0, repr(status))


def check_unresponsive(check, log, status, lines, records, work):
    offers = events(log, "offer")
    check("offer: shown for each of the four hangs", len(offers) == 4 and
          all(o["found"] for o in offers), json.dumps(offers))
    for n, offer in enumerate(offers, 1):
        if not offer["found"]:
            continue
        check(f"offer {n}: \"QUARVEL is not responding\", Wait and Reload, modal to the window",
              offer["title"] == "QUARVEL" and "QUARVEL is not responding" in offer["texts"]
              and offer["buttons"] == ["Wait", "Reload"] and offer["owner_enabled"] is False,
              json.dumps(offer))
        check(f"offer {n}: one at a time", offer["owned_windows"] == 1, json.dumps(offer))
    gone = events(log, "offer_gone")
    check("offer: taken away after Reload, after the page answered, after Wait",
          [g["gone"] for g in gone] == [True, True, True], json.dumps(gone))
    reloads = calls(log, "webview.Reload")
    check("offer: Reload asked of WebView2 twice (the first answered, the second not)",
          [r["answered"] for r in reloads] == [True, False], json.dumps(reloads))
    starts = events(log, "navigation_starting")
    if reloads:
        after_reload = [e for e in starts if e["seq"] > reloads[0]["seq"]]
        check("offer: the answered Reload loads the shown address again",
              bool(after_reload) and after_reload[0]["uri"] == SHOWN and
              not after_reload[0]["cancel"], json.dumps(after_reload[:1]))
    if len(offers) == 4 and len(gone) == 3:
        recovered = [e for e in events(log, "held_scripts_released") if e["run"]]
        check("offer: the page answering again takes the offer away by itself",
              len(recovered) == 2 and recovered[0]["count"] >= 1 and
              offers[1]["seq"] < recovered[0]["seq"] < gone[1]["seq"] and
              offers[1]["press"] == "", json.dumps(recovered))
        between = [r for r in reloads if offers[2]["seq"] < r["seq"] < offers[3]["seq"]]
        check("offer: Wait reloads nothing", not between, json.dumps(between))
    environments = calls(log, "CreateWebViewEnvironmentWithOptionsInternal")
    navigate = [e["uri"] for e in calls(log, "webview.Navigate")]
    check("offer: a Reload never answered gets a new browser in the same window, on the "
          "shown address", len(environments) == 2 and navigate == [table.START, SHOWN],
          json.dumps(navigate))
    want = [failed_line("RENDER_PROCESS_UNRESPONSIVE", 0)] * 4 + [
        "window main: the page did not answer Reload; starting a new browser"]
    check("offer: each hang said once on standard error, and the new browser",
          lines == want, json.dumps(lines))
    shot = Path(work) / SCREENSHOT
    check(f"offer: screenshot kept ({shot})", shot.is_file() and shot.stat().st_size > 0)
    check("offer: closing the window ends with status 0", status == 0, repr(status))
