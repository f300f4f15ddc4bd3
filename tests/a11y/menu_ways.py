#!/usr/bin/python3
"""Every way of choosing a menu item gives the same result in every menu, on a real display.

Run inside a private session bus (private_bus.sh):

    menu_ways.py x11|wayland PROGRAM RESOURCE_DIR VIRTUAL_POINTER

Starts a private display (Xvfb under IceWM, or a headless sway with a virtual pointer) and
the program once, then takes each cell of the table {the bar's menu, the field's shortcut
menu} x {the mouse, the keys, an item's letter, a screen reader's click} in turn (but the
bar's letters: the program's menus have no access keys, so letters pick nothing there), each from
the same state: the field holds three digits with the caret after them, nothing selected, no
menu open, no box up. The bar's Help > About must bring the About box onto the display (it
is then dismissed with Return); the shortcut menu's Select All must select the whole field,
as a screen reader reads the selection and as another program reads it after Ctrl+C. Once a
menu opens, the next click or key waits until the display shows it, as a user would.
"""

import os
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "orca"))
import orca_session  # noqa: E402  (the private displays)
from orca_session import screen_reader as tree  # noqa: E402
import pyatspi  # noqa: E402
from gi.repository import GLib  # noqa: E402

PATIENCE = tree.PATIENCE  # a bound against hanging only
SOURCES = ("BarMenu", "ShortcutMenu")
WAYS = ("Mouse", "Keys", "Letter", "ScreenReader")
# The program's menu texts mark no access key: a letter in them only beeps.
CELLS = [(s, w) for s in SOURCES for w in WAYS if (s, w) != ("BarMenu", "Letter")]

check = tree.check


def wait_for(condition, what):
    """Waits for a state; a look that fails because the tree changes under it (an object
    gone while being read) is taken as the state not reached yet."""
    def look():
        try:
            return condition()
        except (AttributeError, GLib.Error):
            return None
    return tree.wait_for(look, what)


def run(command, env, **options):
    return subprocess.run(command, env=env, check=True, timeout=PATIENCE, **options)


class Display:
    """What a user does and sees on the display: the pointer, the windows shown."""

    def __init__(self, session, kind, pid):
        self.session, self.kind, self.pid = session, kind, pid
        self.env = session.env

    def windows(self):
        """The titles of the program's windows the display shows (a menu's is empty)."""
        if self.kind == "wayland":
            return [toplevel[4] for toplevel in self.toplevels()]
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid)],
                               env=self.env, capture_output=True, text=True, timeout=PATIENCE)
        return [run(["xdotool", "getwindowname", window], self.env, capture_output=True,
                    text=True).stdout.rstrip("\n") for window in found.stdout.split()]

    def toplevels(self):
        """sway's windows of the program, as (x, y, width, height, title)."""
        listing = run(["sh", "-c", "swaymsg -t get_tree | jq -r '.. | objects | select(.pid? == "
                       "%d) | \"\\(.rect.x) \\(.rect.y) \\(.rect.width) \\(.rect.height) "
                       "\\(.name)\"'" % self.pid], self.env, capture_output=True, text=True).stdout
        found = []
        for line in listing.splitlines():
            x, y, width, height, title = line.split(" ", 4)
            found.append((int(x), int(y), int(width), int(height), title))
        return found

    def content_origin(self):
        """Where the display shows the main window's content (what lies inside the frame)."""
        if self.kind == "wayland":
            return [t[:2] for t in self.toplevels() if t[4] == "loQuarn"][0]
        window = run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.pid),
                      "--name", "^loQuarn$"], self.env, capture_output=True,
                     text=True).stdout.split()[0]
        shown = run(["xdotool", "getwindowgeometry", "--shell", window], self.env,
                    capture_output=True, text=True).stdout
        values = dict(line.split("=", 1) for line in shown.split())
        return int(values["X"]), int(values["Y"])

    @staticmethod
    def program_origin(entry):
        """Where the program takes its main window's content to lie on the screen."""
        x, y = tree.extents(entry)[:2]
        within_x, within_y = tree.extents(entry, pyatspi.WINDOW_COORDS)[:2]
        return x - within_x, y - within_y

    def knows_place(self, entry):
        """Whether the program has heard where the window manager put its window. (A Wayland
        client knows no place on the screen.)"""
        return self.kind == "wayland" or self.program_origin(entry) == self.content_origin()

    def place(self, accessible, entry):
        """Where an object lies on the screen. On Wayland its place is taken relative to the
        main window's content, which sway places."""
        x, y, width, height = tree.extents(accessible)
        if self.kind == "x11":
            return x, y, width, height
        program_x, program_y = self.program_origin(entry)
        shown_x, shown_y = self.content_origin()
        return x - program_x + shown_x, y - program_y + shown_y, width, height

    def click(self, x, y, button=1):
        """A click, then the pointer goes where no window is."""
        if self.kind == "x11":
            run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", str(button),
                 "mousemove", "--sync", "1270", "10"], self.env)
            return
        name = "button%d" % button
        for command in ("cursor set %d %d" % (x, y), "cursor press " + name,
                        "cursor release " + name, "cursor set 1279 799"):
            run(["swaymsg", "-q", "seat seat0 " + command], self.env)

    def picture(self):
        """What the display shows (Wayland: the output's pixels, as grim reads them)."""
        if self.kind == "x11":
            return None
        return ppm(run(["grim", "-t", "ppm", "-"], self.env, capture_output=True).stdout)

    def shows_popup(self, before, area):
        """Whether the display shows the program's open menu at `area`: on X11 its window is
        viewable; on Wayland the output's pixels along its top and its bottom edge have both
        changed since `before` (a caret blinking under one edge cannot change both)."""
        if self.kind == "x11":
            return sorted(self.windows()) == ["", "loQuarn"]
        x, y, width, height = area
        now = ppm(run(["grim", "-t", "ppm", "-g", "%d,%d %dx%d" % area, "-"], self.env,
                      capture_output=True).stdout)
        return all(crop(now, 0, row, width, 1) != crop(before, x, y + row, width, 1)
                   for row in (0, height - 1))

    def clipboard(self):
        command = (["xclip", "-o", "-selection", "clipboard"] if self.kind == "x11" else
                   ["wl-paste", "-n"])
        read = subprocess.run(command, env=self.env, capture_output=True, text=True,
                              timeout=PATIENCE)
        return read.stdout if read.returncode == 0 else None


def ppm(image):
    """A binary PPM as (width, height, RGB bytes)."""
    fields, at = [], 0
    while len(fields) < 4:
        while image[at:at + 1].isspace():
            at += 1
        start = at
        while not image[at:at + 1].isspace():
            at += 1
        fields.append(image[start:at])
    width, height = int(fields[1]), int(fields[2])
    return width, height, image[at + 1:at + 1 + width * height * 3]


def crop(picture, x, y, width, height):
    full_width, _, data = picture
    return b"".join(data[((y + row) * full_width + x) * 3:((y + row) * full_width + x + width) * 3]
                    for row in range(height))


class Program:
    """The program's process and its accessible tree."""

    def __init__(self, session, kind, program, resources):
        self.session = session
        self.process = session.spawn([program], cwd=resources)
        self.application = tree.find_application(self.process)
        if self.application is None:
            raise RuntimeError("the program did not come up on the accessibility bus")
        self.frame = wait_for(
            lambda: tree.find_role(self.application, pyatspi.ROLE_PUSH_BUTTON, "Submit") and
            tree.children(self.application)[0], "the main window with its Submit button")
        self.bar, _, self.entry, _ = tree.children(self.frame)
        self.display = Display(session, kind, self.process.pid)

    def popup(self):
        return tree.find_role(self.application, pyatspi.ROLE_POPUP_MENU)

    def box(self):
        return tree.find_role(self.application, pyatspi.ROLE_ALERT)

    def selection(self):
        text = self.entry.queryText()
        return text.getSelection(0) if text.getNSelections() > 0 else None

    def at_rest(self, digits):
        """The state every cell starts from."""
        caret = len(digits)
        return (tree.text_of(self.entry) == digits and self.selection() in (None, (caret, caret))
                and "focused" in tree.states(self.entry) and self.popup() is None and
                self.box() is None and len(tree.children(self.application)) == 1 and
                self.display.windows() == ["loQuarn"] and self.display.knows_place(self.entry))

    def item(self, menu, name):
        found = tree.find_role(menu, pyatspi.ROLE_MENU_ITEM, name)
        check(found is not None, "the open menu has the item " + name)
        return found

    def click_on(self, accessible, button=1):
        x, y, width, height = self.display.place(accessible, self.entry)
        self.display.click(x + width // 2, y + height // 2, button)

    def open_menu(self, open_it, name, what):
        """Opens a menu and waits until the display shows it; gives its accessible object,
        whose name is the bar's item it drops from."""
        before = self.display.picture()
        open_it()
        popup = wait_for(lambda: self.popup(), what)
        if popup is None or not check(popup.name == name, "%s, not the %r menu" % (what,
                                                                                popup.name)):
            return None
        area = self.display.place(popup, self.entry)
        shown = wait_for(lambda: self.display.shows_popup(before, area),
                         "the display to show " + what)
        return popup if shown else None


def choose_about(program, way):
    """Help > About in the bar's menu, one way."""
    session = program.session
    help_menu = tree.children(program.bar)[1]
    openers = {
        "Mouse": lambda: program.click_on(help_menu),
        "Keys": lambda: session.keys("F10", "Right", "Down"),
        "ScreenReader": lambda: check(help_menu.queryAction().doAction(0),
                                      "the Help menu's action is taken"),
    }
    popup = program.open_menu(openers[way], "Help", "the Help menu")
    about = popup and program.item(popup, "About")
    if about is None:
        return
    if way == "Mouse":
        program.click_on(about)
    elif way == "Keys":
        session.keys("Down", "Return")
    else:
        check(about.queryAction().doAction(0), "About's action is taken")


def choose_select_all(program, way):
    """Select All in the field's shortcut menu, one way."""
    session = program.session
    def opener():
        if way == "Mouse":
            program.click_on(program.entry, 3)
        else:
            session.keys("shift+F10")
    popup = program.open_menu(opener, "", "the field's shortcut menu")
    select_all = popup and program.item(popup, "Select All")
    if select_all is None:
        return
    if way == "Mouse":
        program.click_on(select_all)
    elif way == "Keys":
        session.keys("Up", "Return")  # from no item, Up goes round to the last
    elif way == "Letter":
        session.keys("a")
    else:
        check(select_all.queryAction().doAction(0), "Select All's action is taken")


def about_shown(program, cell):
    """What the bar's cell brought: the About box up, on the display and to a screen reader,
    which Return dismisses."""
    box = wait_for(lambda: program.popup() is None and program.box(),
                   "a box, the menu closed")
    if box is None:
        return "no box"
    label = tree.find_role(box, pyatspi.ROLE_LABEL)
    if not check(box.name == "About" and label is not None and
                 tree.text_of(label) == tree.ABOUT, cell + ": the box is the About box"):
        return "the %r box instead" % box.name
    display = program.display
    if not wait_for(lambda: sorted(display.windows()) == ["About", "loQuarn"],
                    "the display to show the About box"):
        return "the About box, not on the display as %r" % display.windows()
    program.session.keys("Return")
    if not wait_for(lambda: program.box() is None and display.windows() == ["loQuarn"],
                    "the About box to go"):
        return "the About box, which stays"
    return "the About box on the display, dismissed"


def all_selected(program, cell, digits):
    """What the shortcut menu's cell brought: the whole field selected, as read through
    AT-SPI and as another program reads it once copied."""
    if not wait_for(lambda: program.popup() is None and
                    program.display.windows() == ["loQuarn"], "the shortcut menu to close"):
        return "the menu stays open"
    if not wait_for(lambda: program.selection() == (0, len(digits)),
                    "the whole field to be selected"):
        return "the selection %r" % (program.selection(),)
    program.session.keys("ctrl+c")
    if not wait_for(lambda: program.display.clipboard() == digits,
                    "the copied text on the clipboard"):
        return "(0, %d) selected, the clipboard holds %r" % (len(digits),
                                                            program.display.clipboard())
    return "(0, %d) selected, copied %r" % (len(digits), digits)


def recover(program):
    """After a cell that failed, Escape closes what it left open, so that the next cell
    starts at rest all the same."""
    def left_open():
        return (program.popup() is not None) + (program.box() is not None)
    for _ in range(3):
        open_now = left_open()
        if open_now == 0:
            return
        program.session.keys("Escape")
        wait_for(lambda: left_open() < open_now, "Escape to close the menu or the box")


def take_cell(program, source, way, digits):
    cell = source + way
    # The same start for every cell, with digits of its own, so that a copy left from the
    # cell before cannot pass for this one's.
    program.entry.queryEditableText().setTextContents(digits)
    program.entry.queryText().setCaretOffset(len(digits))
    if not wait_for(lambda: program.at_rest(digits), cell + " to start at rest"):
        return "did not start at rest"
    before = len(tree.failures)
    if source == "BarMenu":
        choose_about(program, way)
        return about_shown(program, cell) if len(tree.failures) == before else "not chosen"
    choose_select_all(program, way)
    return all_selected(program, cell, digits) if len(tree.failures) == before else "not chosen"


def main():
    kind, program_path, resources, pointer = sys.argv[1:5]
    signal.alarm(220)  # the last resort against a hang
    tree.Atspi.set_timeout(5000, 5000)
    session = orca_session.Session()
    results = {}
    began = time.monotonic()
    try:
        if kind == "wayland":
            session.start_wayland()
            # The program's windows float at their own size, as the Wayland tests have them,
            # and leave the output's corners free for the pointer.
            run(["swaymsg", "-q", "for_window [app_id=org.example.loQuarn] floating enable"],
                session.env)
            # Headless sway has no pointer of its own for swaymsg to move.
            moving = session.spawn([pointer], stdout=subprocess.PIPE)
            if moving.stdout.readline() != b"ready\n":
                raise RuntimeError("the virtual pointer did not start")
        else:
            session.start_x11()
        os.environ.update({k: v for k, v in session.env.items()
                           if k in ("DISPLAY", "WAYLAND_DISPLAY")})
        # The screen reader is there before the program: this starts the accessibility bus.
        pyatspi.Registry.getDesktop(0)
        program = Program(session, kind, program_path, resources)
        for number, (source, way) in enumerate(CELLS):
            start = time.monotonic()
            digits = str(101 + 111 * number)
            failed = len(tree.failures)
            result = take_cell(program, source, way, digits)
            ok = len(tree.failures) == failed
            results[source + way] = (ok, result, time.monotonic() - start)
            if not ok:
                print("FAILED: %s%s: %s" % (source, way, result), flush=True)
                recover(program)
    finally:
        session.close()
    for cell, (ok, result, took) in results.items():
        print("%-24s %-4s (%4.1f s) %s" % (cell, "ok" if ok else "FAIL", took, result))
    print("%s: %d cells in %.1f s" % (kind, len(results), time.monotonic() - began))
    check(len(results) == len(CELLS), "every cell taken")
    return tree.verdict()


if __name__ == "__main__":
    sys.exit(main())
