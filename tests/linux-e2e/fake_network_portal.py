"""A stand-in for the desktop portal's network monitor (org.freedesktop.portal.
NetworkMonitor, version 1) on the test's session bus, which GIO's GNetworkMonitor reads
when GTK_USE_PORTAL=1 and GIO_USE_NETWORK_MONITOR=portal. Reads "up" and "down" lines on
standard input, and says "ready" once it owns its name.

Run with the system's Python, which has dbus-python and GObject introspection:
    /usr/bin/python3 fake_network_portal.py
"""

import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
INTERFACE = "org.freedesktop.portal.NetworkMonitor"
FULL_CONNECTIVITY = 4


class NetworkMonitor(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.available = False

    def properties(self):
        return {"version": dbus.UInt32(1),
                "available": dbus.Boolean(self.available),
                "metered": dbus.Boolean(False),
                "connectivity": dbus.UInt32(FULL_CONNECTIVITY if self.available else 1)}

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.properties()[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.properties() if interface == INTERFACE else {}

    @dbus.service.signal(INTERFACE, signature="b")
    def changed(self, available):
        pass

    def set(self, available):
        self.available = available
        self.changed(available)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    monitor = NetworkMonitor(bus)
    name = dbus.service.BusName(NAME, bus)  # noqa: F841 (kept for the name's lifetime)
    loop = GLib.MainLoop()

    def on_line(channel, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        if line.strip() in ("up", "down"):
            monitor.set(line.strip() == "up")
            print("set " + line.strip(), flush=True)
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP,
                      on_line)
    print("ready", flush=True)
    loop.run()


main()
