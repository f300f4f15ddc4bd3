#!/usr/bin/python3
"""A GTK 3 window doing the program's job with the toolkit's own widgets, so that a test can
hear what a screen reader says for a standard window beside what it says for the program:
the same title, prompt, entry field, Submit button, result line, menus and boxes."""

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

PROMPT = "Display the highest prime less than or equal to:"
ABOUT = ("loQuarn Version:1.01.02\nCopyright (c) 2026 The loQuarn Project\n"
         "https://loquarn.example.org\n\nFor help email support@loquarn.example.org")
HELP = ("loQuarn will display the highest\nprime less than or equal to\nthe numeber entered."
        "\n\nThe maximum number of digits that can\nbe entered is nine.")


def highest_prime(number):
    for candidate in range(number, 1, -1):
        if all(candidate % d for d in range(2, int(candidate ** 0.5) + 1)):
            return candidate
    return None


class Twin(Gtk.Window):
    def __init__(self):
        super().__init__(title="loQuarn")
        self.set_default_size(350, 275)
        self.move(600, 300)
        box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=8)
        self.add(box)
        box.pack_start(self._menu_bar(), False, False, 0)
        prompt = Gtk.Label(label=PROMPT)
        self.entry = Gtk.Entry(max_length=9)
        prompt.set_mnemonic_widget(self.entry)
        self.result = Gtk.Label(label="")
        submit = Gtk.Button(label="Submit")
        submit.connect("clicked", self._submit)
        for widget in (prompt, self.entry, self.result, submit):
            box.pack_start(widget, False, False, 0)
        self.connect("destroy", Gtk.main_quit)

    def _menu_bar(self):
        bar = Gtk.MenuBar()
        for title, items in (("File", (("Close", self.destroy), ("Exit", self.destroy))),
                             ("Help", (("Help", lambda: self._box("Help", HELP)),
                                       ("About", lambda: self._box("About", ABOUT))))):
            menu = Gtk.Menu()
            for label, action in items:
                item = Gtk.MenuItem(label=label)
                item.connect("activate", lambda _item, act=action: act())
                menu.append(item)
            top = Gtk.MenuItem(label=title)
            top.set_submenu(menu)
            bar.append(top)
        return bar

    def _submit(self, _button):
        text = self.entry.get_text()
        if text.isdigit():
            prime = highest_prime(int(text))
            self.result.set_text("Highest Prime Is: %d" % prime if prime else "No prime")
        else:
            self.result.set_text("Not a number")
        # As the program does, the focus goes back to the field without selecting its text.
        self.entry.grab_focus_without_selecting()

    def _box(self, title, text):
        box = Gtk.MessageDialog(transient_for=self, modal=True, title=title,
                                message_type=Gtk.MessageType.INFO,
                                buttons=Gtk.ButtonsType.OK, text=text)
        box.get_accessible().set_name(title)
        box.run()
        box.destroy()


if __name__ == "__main__":
    Twin().show_all()
    Gtk.main()
