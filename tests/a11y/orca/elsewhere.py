#!/usr/bin/python3
"""Another program's window for a test to send the focus to: a GTK 3 window titled Elsewhere,
which a screen reader follows as it follows any window of a program it can read, so that
coming back to the program under test is a change of window for it too. It comes up
iconified: it is active, and heard, only once the test activates it."""

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

if __name__ == "__main__":
    window = Gtk.Window(title="Elsewhere")
    window.set_default_size(200, 100)
    window.add(Gtk.Label(label="elsewhere"))
    window.connect("destroy", Gtk.main_quit)
    window.iconify()
    window.show_all()
    Gtk.main()
