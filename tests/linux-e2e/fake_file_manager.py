"""A stand-in file manager on the test's session bus (org.freedesktop.FileManager1): prints
"ready" once it owns its name, then one JSON line for each ShowItems call with the items
and the start-up id. Ends when its standard input closes.

Run with the system's Python, which has dbus-python and GObject introspection:
    /usr/bin/python3 fake_file_manager.py
"""

import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.FileManager1"
PATH = "/org/freedesktop/FileManager1"


class FileManager(dbus.service.Object):
    @dbus.service.method(NAME, in_signature="ass", out_signature="")
    def ShowItems(self, items, startup_id):
        print(json.dumps({"ShowItems": [str(i) for i in items]}), flush=True)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    manager = FileManager(bus, PATH)  # noqa: F841 (kept for the object's lifetime)
    name = dbus.service.BusName(NAME, bus)  # noqa: F841 (kept for the name's lifetime)
    loop = GLib.MainLoop()
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP,
                      lambda *args: loop.quit() or False)
    print("ready", flush=True)
    loop.run()


main()
