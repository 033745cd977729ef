"""The scripted session the stand-in runtime plays, with what the program must do.

Navigation starts: (uri as WebView2 reports it, redirects, expected outcome per start),
and optionally the step's options: {"user": False} for a start without IsUserInitiated (a
page's script), judged by the document shown then (the last start that proceeded).
An outcome is (cancel, handoff): handoff is the exact text the registered handler must
receive as its one argument (the target escaped for a command line), or None.
"""

import json
import math
import os
from urllib.parse import quote

APP = "https://app.quarvel.com"
START = APP + "/?utm_source=desktop&utm_medium=windows"
HANDOFF = APP + "/__qv_external"


def u(target):
    """A hand-off navigation as the page script makes it: the target, URI-encoded."""
    return HANDOFF + "?u=" + quote(target, safe="-_.!~*'()")


LONG_TARGET = "https://example.com/search?q=" + "x" * 700

PROCEED = (False, None)
CANCEL = (True, None)


def handed(address):
    return (True, address)


# (name, uri, [redirects], [outcome of the start, outcome of each redirect...][, options])
NAVIGATIONS = [
    ("application's script: handoff", u("https://example.com/by-script"), [],
     [handed("https://example.com/by-script")], {"user": False}),
    ("application's script: http", "http://example.com/by-script", [],
     [handed("http://example.com/by-script")], {"user": False}),
    ("handoff foreign https", u("https://example.com/path?a=1&b=2"), [],
     [handed("https://example.com/path?a=1&b=2")]),
    ("handoff own host https", u(APP + "/settings"), [], [handed(APP + "/settings")]),
    ("handoff mailto with quote and blanks", u('mailto:a" --evil b@example.com'), [],
     [handed("mailto:a%22%20--evil%20b@example.com")]),
    ("handoff tel with '+' as space", HANDOFF + "?u=tel%3A%2B1+555+0100", [],
     [handed("tel:+1%20555%200100")]),
    ("handoff whatsapp", u("whatsapp://send?text=hi there"), [],
     [handed("whatsapp://send?text=hi%20there")]),
    ("handoff backslash quote", u('mailto:x\\" y@example.com'), [],
     [handed("mailto:x%5C%22%20y@example.com")]),
    ("handoff percent junk", u("https://example.com/a%zz?q=100%"), [],
     [handed("https://example.com/a%25zz?q=100%25")]),
    ("handoff control character", u("mailto:a\u0001b@example.com"), [],
     [handed("mailto:a%01b@example.com")]),
    ("handoff long target", u(LONG_TARGET), [], [handed(LONG_TARGET)]),
    ("handoff without u", HANDOFF + "?x=1", [], [CANCEL]),
    ("handoff without query", HANDOFF, [], [CANCEL]),
    ("handoff relative target", u("/path"), [], [CANCEL]),
    ("handoff javascript target", u("javascript:alert(1)"), [], [CANCEL]),
    ("handoff file target", u("file:///C:/Windows/win.ini"), [], [CANCEL]),
    ("handoff first u empty", HANDOFF + "?u=&u=https%3A%2F%2Fexample.com%2F", [], [CANCEL]),
    ("handoff u after x and empty piece", HANDOFF + "?x=1&&u=https%3A%2F%2Fexample.org%2F", [],
     [handed("https://example.org/")]),
    ("handoff percent-encoded name", HANDOFF + "?%75=https%3A%2F%2Fexample.net%2F", [],
     [handed("https://example.net/")]),
    ("handoff upper-case U only", HANDOFF + "?U=https%3A%2F%2Fexample.com%2F", [], [CANCEL]),
    ("handoff over http with port", "http://app.quarvel.com:8443/__qv_external?u=tel%3A123", [],
     [handed("tel:123")]),
    ("handoff path with trailing slash", APP + "/__qv_external/?u=https%3A%2F%2Fexample.com%2F",
     [], [PROCEED]),
    ("http foreign", "http://example.com/page", [], [handed("http://example.com/page")]),
    ("http own host", "http://app.quarvel.com/", [], [handed("http://app.quarvel.com/")]),
    ("mailto", "mailto:support@quarvel.com?subject=Hello", [],
     [handed("mailto:support@quarvel.com?subject=Hello")]),
    ("tel", "tel:+15550100", [], [handed("tel:+15550100")]),
    ("whatsapp", "whatsapp://send?phone=15550100", [],
     [handed("whatsapp://send?phone=15550100")]),
    ("ftp", "ftp://files.example.com/a.txt", [], [CANCEL]),
    ("file", "file:///C:/Windows/win.ini", [], [CANCEL]),
    ("foreign https", "https://example.com/docs", [], [PROCEED]),
    # The foreign document shown now hands off only what the user starts.
    ("foreign document's script: handoff", u("https://example.com/phish"), [], [CANCEL],
     {"user": False}),
    ("foreign document's script: mailto", "mailto:phish@example.com", [], [CANCEL],
     {"user": False}),
    ("foreign document's script: redirect to http", "https://example.com/r2",
     ["http://example.com/phish"], [PROCEED, CANCEL], {"user": False}),
    ("foreign document, user: mailto", "mailto:user@example.com", [],
     [handed("mailto:user@example.com")]),
    ("about:blank", "about:blank", [], [PROCEED]),
    ("data", "data:text/html,hello", [], [PROCEED]),
    ("blob", "blob:https://app.quarvel.com/0c8e4a5e-3f0b-4ad2-9b51-3f7c1e6c2f10", [], [PROCEED]),
    ("redirect https to http", "https://example.com/r", ["http://example.com/target"],
     [PROCEED, handed("http://example.com/target")]),
    ("redirect https to https", APP + "/login", ["https://accounts.example.com/"],
     [PROCEED, PROCEED]),
    ("unparseable: blank in host", "https://exa mple.com/", [], [PROCEED]),
    ("unparseable: broken IPv6", "http://[::1/", [], [PROCEED]),
    ("unparseable: no scheme", "not a url", [], [PROCEED]),
    ("upper-case hand-off", "HTTPS://APP.QUARVEL.COM/__qv_external?u=https%3A%2F%2Fexample.com%2Fup",
     [], [handed("https://example.com/up")]),
    ("back on the app", START, [], [PROCEED]),
]

# Frames' navigations to schemes registered with Windows (LaunchingExternalUriScheme):
# (name, uri, user-initiated, what the handler receives or None). Always cancelled:
# WebView2's own prompt never appears.
LAUNCHES = [
    ("frame ms-msdt, user", "ms-msdt:-id PCWDiagnostic /skip force", True, None),
    ("frame search-ms, user", "search-ms:query=invoice&crumb=location:C:\\", True, None),
    ("frame mailto, user", "mailto:frame@example.com?subject=from a frame", True,
     "mailto:frame@example.com?subject=from%20a%20frame"),
    ("frame mailto, script", "mailto:script@example.com", False, None),
    ("frame tel, script", "tel:+15550199", False, None),
    ("frame https, user", "https://example.com/in-a-frame", True, None),
]

# A window's hand-off limits, as the build defines them (qv_handoff_limits).
LIMITS = json.loads(open(os.environ["QV_HANDOFF_LIMITS"], encoding="utf-8").read())


def number(value):
    """A number as the program prints it: the shortest text that reads back as it."""
    return str(int(value)) if float(value).is_integer() else repr(float(value))


# One burst of top-level hand-offs after a pause that refills the allowance: the burst
# goes, the two after it are dropped with one line on standard error.
BURST = ["mailto:burst%d@example.com" % n for n in range(1, int(LIMITS["BURST"]) + 3)]
BURST_HANDED = BURST[:int(LIMITS["BURST"])]
RATE_LINE = ("window main: dropping hand-offs beyond %s a second (bursts of %s) and repeats of "
             "an address within %s s" % (number(LIMITS["PER_SECOND"]), number(LIMITS["BURST"]),
                                          number(LIMITS["REPEAT_WINDOW_MS"] / 1000)))

# Started by the page as the window's close is already on its way: its hand-off runs
# after the window is gone.
AFTER_CLOSE = "mailto:after-close@example.com"

# Between hand-offs of the session, so that the rate limit never meets them.
HANDOFF_PAUSE_MS = math.ceil(1000 / LIMITS["PER_SECOND"]) + 50
# Before the burst: the whole allowance refilled.
REFILL_PAUSE_MS = math.ceil(1000 * LIMITS["BURST"] / LIMITS["PER_SECOND"]) + 100

FOREIGN = "https://example.com/docs"


def bridge(message_id, command):
    return '{"id":%d,"cmd":"%s","args":{}}' % (message_id, command)


REFUSED_OR_NONE = object()

# (source, message text or ("json", value), expected refusal text or None for no reply)
MESSAGES = [
    (START, bridge(1, "opener.open_address").replace("{}", '{"url":"https://example.com/"}'),
     "Command opener.open_address not allowed by ACL"),
    (START, bridge(2, "window.set_title").replace("{}", '{"title":"pwned"}'),
     "Command window.set_title not allowed by ACL"),
    (START, bridge(3, "nosuchcommand"), "Command nosuchcommand not found"),
    (FOREIGN, bridge(4, "nosuchcommand"), "Command nosuchcommand not allowed by ACL"),
    (FOREIGN, bridge(5, "opener.open_address"), "Command opener.open_address not allowed by ACL"),
    ("https://app.quarvel.com:8443/", bridge(6, "nosuchcommand"),
     "Command nosuchcommand not allowed by ACL"),
    (START, "not json at all", None),
    # A page may post a non-string value itself; never an "ok", a refusal or no reply.
    (START, ("json", {"id": 7, "cmd": "nosuchcommand", "args": {}}), REFUSED_OR_NONE),
]

EXPECTED_SCRIPT_MARKERS = ["__QVSHELL_INTERNALS__", "opener.open_address", "__QV_DESKTOP__"]

BROWSER_ARGUMENTS = ("--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
                     "--autoplay-policy=no-user-gesture-required")
TARGET_VERSION = "145.0.3800.47"
IDENTIFIER = "com.quarvel.desktop"

# (setting, value, the ICoreWebView2SettingsN that carries it), in the order they are set:
# the list the program is built with.
SETTINGS = [(s["name"], s["value"], s["interface"]) for s in json.loads(
    open(os.environ["QV_BROWSER_SETTINGS"], encoding="utf-8").read())["settings"]]
