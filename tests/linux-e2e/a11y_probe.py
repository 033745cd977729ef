"""Looks through the accessibility tree (AT-SPI) of a running program for a push button
with a given name; prints one JSON line: {"found": bool, "focusable": bool, "focused":
bool, "showing": bool, "texts": [...]} with the texts of the program's accessible objects
("showing": on the screen; a hidden widget stays in the tree).

Run with the system's Python, which has GObject introspection and Atspi:
    /usr/bin/python3 a11y_probe.py <application name>[,<other name>...] <button name>
"""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

MAX_NODES = 5000


def walk(node, found, depth=0):
    if node is None or depth > 60 or found["nodes"] >= MAX_NODES:
        return
    found["nodes"] += 1
    try:
        role = node.get_role()
        name = node.get_name() or ""
    except Exception:
        return
    if name:
        found["texts"].append(name)
    try:
        text = node.get_text_iface()
        if text is not None:
            content = Atspi.Text.get_text(text, 0, Atspi.Text.get_character_count(text))
            if content.strip():
                found["texts"].append(content.strip())
    except Exception:
        pass
    if role == Atspi.Role.PUSH_BUTTON and name == found["want"]:
        # Several buttons may have the name (a hidden bar's and a page's): one on the screen
        # is the one reported.
        states = node.get_state_set()
        showing = states.contains(Atspi.StateType.SHOWING)
        if not found["found"] or (showing and not found["showing"]):
            found["found"] = True
            found["focusable"] = states.contains(Atspi.StateType.FOCUSABLE)
            found["focused"] = states.contains(Atspi.StateType.FOCUSED)
            found["showing"] = showing
    for i in range(node.get_child_count()):
        try:
            walk(node.get_child_at_index(i), found, depth + 1)
        except Exception:
            pass


def main():
    applications, button = sys.argv[1].split(","), sys.argv[2]
    found = {"want": button, "found": False, "focusable": False, "focused": False,
             "showing": False, "texts": [], "nodes": 0, "applications": []}
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None:
            continue
        found["applications"].append(app.get_name())
        if app.get_name() in applications:
            walk(app, found)
    del found["want"]
    print(json.dumps(found))


main()
