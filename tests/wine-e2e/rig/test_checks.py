#!/usr/bin/env python3
"""The session checks against made-up logs: each must pass a faithful log and fail a log
with one fault planted, so that a green session run means what it says. No Wine."""

import contextlib
import io
import sys

import session_table as table
import test_session as ts


def settings_log(puts):
    return [{"call": "settings.put", "name": n, "value": v} for n, v in puts]


def navigation_log(fault=None):
    case = ts.CASES["machine-96dpi"]
    log = [{"call": "webview.Navigate", "uri": table.START, "seq": 0},
           {"event": "navigation_starting", "uri": table.START, "cancel": False, "handlers": 1}]
    for index, (_name, uri, redirects, outcomes, *_options) in enumerate(table.NAVIGATIONS):
        for target, (cancel, _handoff) in zip([uri] + redirects, outcomes):
            if fault == "cancel" and index == 3:
                cancel = not cancel
            log.append({"event": "navigation_starting", "uri": target, "cancel": cancel,
                        "handlers": 1})
    log += [{"event": "navigation_starting", "uri": uri, "cancel": True, "handlers": 1}
            for uri in table.BURST + [table.AFTER_CLOSE]]
    return case, log


def launch_log(fault=None):
    log = [{"call": "webview.add_LaunchingExternalUriScheme", "token": 9}]
    for index, (_name, uri, user, _handoff) in enumerate(table.LAUNCHES):
        log.append({"event": "launching_external_uri_scheme", "uri": uri, "user_initiated": user,
                    "handlers": 1, "cancel": not (fault == "prompt" and index == 0)})
    return log


def relay_trace(fault=None):
    """Wine relay lines: the stand-in's handler marks and the program's ShellExecuteExW."""
    mark = '0024:Call KERNEL32.OutputDebugStringW(%s L"qv-standin: handlers %s") ret=1'
    shell = '0024:Call shell32.ShellExecuteExW(0021fb20) ret=140001234'
    lines = []
    for _ in range(3):
        lines += [mark % ("00001", "begin")]
        if fault == "nested":
            lines.append(shell)
        lines += [mark % ("00001", "end")]
        if fault != "nested":
            lines.append(shell)
    return "\n".join(lines)


def records(fault=None):
    addresses = ts.expected_handoffs(ts.CASES["machine-96dpi"])
    out = [{"argv": ["recorder.exe", a]} for a in addresses]
    if fault == "split":  # the first address with an escaped blank, in two arguments
        at = next(i for i, r in enumerate(out) if "%20" in r["argv"][1])
        out[at] = {"argv": ["recorder.exe"] + out[at]["argv"][1].split("%20")}
    if fault == "missing":
        out.pop()
    return out


def bridge_log(fault=None):
    log = []
    for source, message, expected in table.MESSAGES:
        if isinstance(message, tuple) or expected in (None, table.REFUSED_OR_NONE):
            continue
        message_id = int(message.split(",")[0].split(":")[1])
        text = expected if fault != "text" else expected.replace("ACL", "policy")
        log.append({"call": "webview.PostWebMessageAsString",
                    "text": '{"id":%d,"error":"%s"}' % (message_id, text)})
    if fault == "json":
        log[0]["call"] = "webview.PostWebMessageAsJson"
    return log


def window_log(fault=None):
    """The first window probe of a short session at 96 DPI on a 1920x1080 work area."""
    frame = {"left": -4, "top": -23, "right": 4, "bottom": 4}
    client = {"left": 0, "top": 0, "right": 1280, "bottom": 840}
    left, top = (1920 - 1288) // 2, (1080 - 863) // 2
    probe = {"event": "window", "tag": "initial", "window": True, "title": "QUARVEL", "dpi": 96,
             "client_rect": dict(client), "overlapped_frame": frame,
             "work_area": {"left": 0, "top": 0, "right": 1920, "bottom": 1080},
             "window_rect": {"left": left, "top": top, "right": left + 1288,
                             "bottom": top + 867},
             "min_track": [428, 667], "icon_big": {"valid": True, "width": 32, "height": 32,
                                                   "bits": 32},
             "class_icon": None, "class_background": False, "visible": True,
             "parent_is_top_level": True,
             "bounds_set": True, "bounds": dict(client), "focus_on_host": True}
    if fault == "title":
        probe["title"] = "QUARVEL desktop"
    if fault == "bounds":
        probe["bounds"]["bottom"] = 800
    if fault == "centre":
        probe["window_rect"]["top"] += 4  # bottom border counted
    if fault == "min":
        probe["min_track"] = [420, 640]  # frame not added
    if fault == "background":
        probe["class_background"] = True  # a light brush flashes before the page paints
    return [probe]


def failures(function, *args):
    check = ts.Checks()
    with contextlib.redirect_stdout(io.StringIO()):
        function(check, *args)
    return check.failed


def main():
    case = ts.CASES["machine-96dpi"]
    short = ts.CASES["settings-without-9"]
    good = [(n, v) for n, v, _level in table.SETTINGS]
    swapped = [good[1], good[0]] + good[2:]
    wrong_value = [(n, not v) if n == "AreDevToolsEnabled" else (n, v) for n, v in good]
    extra = good + [("IsWebMessageEnabled", True)]
    nav_case, nav_good = navigation_log()
    _, nav_bad = navigation_log("cancel")
    rows = [
        ("settings: faithful", failures(ts.check_settings, settings_log(good), 9) == 0),
        ("settings: order swapped", failures(ts.check_settings, settings_log(swapped), 9) > 0),
        ("settings: a wrong value", failures(ts.check_settings, settings_log(wrong_value), 9) > 0),
        ("settings: one setting too many", failures(ts.check_settings, settings_log(extra), 9) > 0),
        ("settings: Settings9 skipped when absent",
         failures(ts.check_settings, settings_log(good[:-1]), 8) == 0),
        ("navigation: faithful", failures(ts.check_navigation, nav_good, nav_case, None) == 0),
        ("navigation: one Cancel wrong", failures(ts.check_navigation, nav_bad, nav_case, None) > 0),
        ("hand-off: faithful", failures(ts.check_handoffs, records(), case) == 0),
        ("hand-off: split argument", failures(ts.check_handoffs, records("split"), case) > 0),
        ("hand-off: one missing", failures(ts.check_handoffs, records("missing"), case) > 0),
        ("frames: faithful", failures(ts.check_launches, launch_log(), case) == 0),
        ("frames: WebView2's prompt left to appear",
         failures(ts.check_launches, launch_log("prompt"), case) > 0),
        ("hand-off: after the handlers",
         failures(ts.check_handoffs_after_handlers, relay_trace(), 3) == 0),
        ("hand-off: inside a handler",
         failures(ts.check_handoffs_after_handlers, relay_trace("nested"), 3) > 0),
        ("window: faithful", failures(ts.check_window, window_log(), short) == 0),
        ("window: wrong title", failures(ts.check_window, window_log("title"), short) > 0),
        ("window: bounds short of the client area",
         failures(ts.check_window, window_log("bounds"), short) > 0),
        ("window: centred counting the bottom border",
         failures(ts.check_window, window_log("centre"), short) > 0),
        ("window: minimum without the frame",
         failures(ts.check_window, window_log("min"), short) > 0),
        ("window: a class background brush",
         failures(ts.check_window, window_log("background"), short) > 0),
        ("bridge: faithful", failures(ts.check_bridge, bridge_log(), None) == 0),
        ("bridge: wrong refusal text", failures(ts.check_bridge, bridge_log("text"), None) > 0),
        ("bridge: reply posted as JSON", failures(ts.check_bridge, bridge_log("json"), None) > 0),
    ]
    for name, ok in rows:
        print(f"{'ok  ' if ok else 'FAIL'}  {name}")
    return 0 if all(ok for _, ok in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
