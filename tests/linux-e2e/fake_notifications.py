"""A stand-in notification service on the test's session bus (org.freedesktop.Notifications,
as the Desktop Notifications Specification describes it): prints "ready" once it owns its
name, then one JSON line for each Notify call (app name, icon, title, body, actions, the
desktop-entry hint and the id it gave) and each CloseNotification call. Lines on its
standard input make it act as a desktop does: "invoke <id>" emits ActionInvoked(id,
"default"), as a click on the notification; "dismiss <id>" emits NotificationClosed(id, 2).
Ends when its standard input closes.

Run with the system's Python, which has dbus-python and GObject introspection:
    /usr/bin/python3 fake_notifications.py
"""

import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


class Notifications(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.last_id = 0

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        self.last_id += 1
        print(json.dumps({"Notify": {
            "id": self.last_id, "app_name": str(app_name), "app_icon": str(app_icon),
            "summary": str(summary), "body": str(body), "actions": [str(a) for a in actions],
            "desktop-entry": str(hints.get("desktop-entry", ""))}}), flush=True)
        return self.last_id

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, notification_id):
        print(json.dumps({"CloseNotification": int(notification_id)}), flush=True)
        self.NotificationClosed(notification_id, 3)

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["actions", "body"]

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("fake", "QUARVEL tests", "1", "1.2")

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, notification_id, action_key):
        pass

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, notification_id, reason):
        pass


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    service = Notifications(bus)
    name = dbus.service.BusName(NAME, bus)  # noqa: F841 (kept for the name's lifetime)
    loop = GLib.MainLoop()

    def command(channel, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        verb, notification_id = line.split()
        if verb == "invoke":
            service.ActionInvoked(dbus.UInt32(int(notification_id)), "default")
        elif verb == "dismiss":
            service.NotificationClosed(dbus.UInt32(int(notification_id)), dbus.UInt32(2))
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP,
                      command)
    print("ready", flush=True)
    loop.run()


main()
