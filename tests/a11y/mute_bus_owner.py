#!/usr/bin/python3
"""Owns org.a11y.Bus on the session bus it is given and takes every call to its object, but
answers none, as a launcher that hangs would. Prints "owned" once the name is its own, then
runs until it is killed.

    mute_bus_owner.py SESSION_BUS_ADDRESS
"""

import sys

from gi.repository import Gio, GLib

INTERFACE = Gio.DBusNodeInfo.new_for_xml(
    "<node><interface name='org.a11y.Bus'>"
    "<method name='GetAddress'><arg type='s' direction='out'/></method>"
    "</interface></node>").interfaces[0]

unanswered = []  # every call kept, so that none is answered even with an error


def main():
    connection = Gio.DBusConnection.new_for_address_sync(
        sys.argv[1], Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
        Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    connection.register_object("/org/a11y/bus", INTERFACE,
                               lambda *call: unanswered.append(call[-1]), None, None)
    loop = GLib.MainLoop()
    Gio.bus_own_name_on_connection(connection, "org.a11y.Bus", Gio.BusNameOwnerFlags.NONE,
                                   lambda *_: print("owned", flush=True),
                                   lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
