"""Another program holding text on the clipboard, as one the user copied from: prints
"ready" once it owns the clipboard, keeps it until its standard input closes.

Run with the system's Python (GTK 3 through GObject introspection):
    /usr/bin/python3 clipboard_owner.py <text>
"""

import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gdk, Gtk  # noqa: E402


def main():
    clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
    clipboard.set_text(sys.argv[1], -1)
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP,
                      lambda *args: Gtk.main_quit() or False)
    GLib.idle_add(lambda: print("ready", flush=True) or False)
    Gtk.main()


main()
