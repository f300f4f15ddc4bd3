#!/usr/bin/python3
"""Owns org.a11y.Bus on the session bus it is given and takes every call to its object, but
answers none, as a launcher that hangs would. Prints "owned" once the name is its own, and
"asked N" for the Nth call of GetAddress. On SIGUSR1 it says org.a11y.Status turned on, as
a screen reader turning it on makes the launcher say. Runs until it is killed.

    mute_bus_owner.py SESSION_BUS_ADDRESS
"""

import signal
import sys

from gi.repository import Gio, GLib

INTERFACE = Gio.DBusNodeInfo.new_for_xml(
    "<node><interface name='org.a11y.Bus'>"
    "<method name='GetAddress'><arg type='s' direction='out'/></method>"
    "</interface></node>").interfaces[0]

unanswered = []  # every call kept, so that none is answered even with an error


def asked(*call):
    unanswered.append(call[-1])
    print("asked %d" % len(unanswered), flush=True)


def main():
    connection = Gio.DBusConnection.new_for_address_sync(
        sys.argv[1], Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
        Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    connection.register_object("/org/a11y/bus", INTERFACE, asked, None, None)

    def status_on():
        connection.emit_signal(None, "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                               "PropertiesChanged", GLib.Variant(
                                   "(sa{sv}as)", ("org.a11y.Status",
                                                  {"IsEnabled": GLib.Variant("b", True)}, [])))
        return GLib.SOURCE_CONTINUE

    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, status_on)
    loop = GLib.MainLoop()
    Gio.bus_own_name_on_connection(connection, "org.a11y.Bus", Gio.BusNameOwnerFlags.NONE,
                                   lambda *_: print("owned", flush=True),
                                   lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
