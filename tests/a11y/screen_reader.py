#!/usr/bin/python3
"""The program as a screen reader sees it over AT-SPI.

Run inside a private session bus (dbus-run-session): starts its own Xvfb and the program,
then finds the application on the accessibility bus, walks its tree, types, submits, opens
the information boxes and closes them, all through AT-SPI as Orca would, and checks what
it reads back and which events it hears. Every wait has a deadline.

    screen_reader.py PROGRAM RESOURCE_DIR [SCALE]

With SCALE the program draws at that device scale (LOQUARN_SCALE), and every place a screen
reader is told is in the display's pixels.
"""

import os
import signal
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
import pyatspi  # noqa: E402

PATIENCE = 15  # seconds; a bound against hanging only, nothing here measures speed
ABOUT = ("loQuarn Version:1.01.02\nCopyright (c) 2026 The loQuarn Project\n"
         "https://loquarn.example.org\n\nFor help email support@loquarn.example.org")
HELP = ("loQuarn will display the highest\nprime less than or equal to\nthe numeber entered."
        "\n\nThe maximum number of digits that can\nbe entered is nine.")
PROMPT = "Display the highest prime less than or equal to:"

failures = []
scale = 1


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what, flush=True)
    return condition


def verdict():
    """The run's last report line, and its exit status: 0 when every check passed."""
    if failures:
        print("%d checks failed" % len(failures))
        return 1
    print("every check passed")
    return 0


def pump(seconds=0.0):
    """Lets libatspi deliver the events that have come in."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.iteration(False):
            pass
        if time.monotonic() >= end:
            return
        time.sleep(0.005)


def wait_for(condition, what):
    deadline = time.monotonic() + PATIENCE
    while time.monotonic() < deadline:
        pump()
        result = condition()
        if result:
            return result
        time.sleep(0.01)
    check(False, "timed out waiting for " + what)
    return None


class Events:
    """Every event heard, in order, as (type, source, detail1, any_data)."""

    def __init__(self, *types):
        self.heard = []
        for kind in types:
            pyatspi.Registry.registerEventListener(self._hear, kind)

    def _hear(self, event):
        try:
            self.heard.append((event.type, event.source, event.detail1, event.any_data))
        except Exception:  # an event from an object already gone
            pass

    def clear(self):
        pump()
        self.heard = []

    def find(self, kind, source=None, detail1=None, data=None):
        for heard in self.heard:
            if heard[0] != kind and not heard[0].startswith(kind + ":"):
                continue
            if source is not None and not same(heard[1], source):
                continue
            if detail1 is not None and heard[2] != detail1:
                continue
            if data is not None and heard[3] != data:
                continue
            return heard
        return None

    def wait(self, kind, source=None, detail1=None, data=None):
        found = wait_for(lambda: self.find(kind, source, detail1, data),
                         "the event %s %r" % (kind, data if data is not None else ""))
        return found


def same(a, b):
    try:
        return a is not None and b is not None and a.path == b.path
    except Exception:
        return False


def states(accessible):
    return {pyatspi.stateToString(s) for s in accessible.getState().getStates()}


def text_of(accessible):
    text = accessible.queryText()
    return text.getText(0, -1)


def extents(accessible, coords=pyatspi.DESKTOP_COORDS):
    box = accessible.queryComponent().getExtents(coords)
    return (box.x, box.y, box.width, box.height)


def children(accessible):
    return [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]


def describe(accessible, depth=0):
    """One line per object, as the report shows the tree."""
    line = "  " * depth + "%s \"%s\"" % (accessible.getRoleName(), accessible.name)
    interfaces = pyatspi.listInterfaces(accessible)
    if "Text" in interfaces:
        line += " text=%r" % text_of(accessible)
    if "Action" in interfaces:
        action = accessible.queryAction()
        line += " actions=%s" % [action.getName(i) for i in range(action.nActions)]
    line += " [%s]" % ", ".join(sorted(states(accessible)))
    if "Component" in interfaces and accessible.getRole() != pyatspi.ROLE_APPLICATION:
        line += " at %s" % (extents(accessible),)
    lines = [line]
    for child in children(accessible):
        lines += describe(child, depth + 1)
    return lines


def find_role(accessible, role, name=None):
    for child in children(accessible):
        if child.getRole() == role and (name is None or child.name == name):
            return child
        found = find_role(child, role, name)
        if found is not None:
            return found
    return None


def start_xvfb(size="1280x1024"):
    """A private X server on a free display, once it answers; a few tries on a busy machine."""
    for _ in range(3):
        read_end, write_end = os.pipe()
        server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size + "x24", "-nolisten",
             "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read_end, 1)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        display = ":" + number.decode().strip()
        if number.strip() and subprocess.run(
                ["xdpyinfo", "-display", display], stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL, timeout=PATIENCE).returncode == 0:
            return server, display
        server.kill()
        server.wait()
    sys.exit("Xvfb did not start")


def find_application(process):
    """The process's application on the accessibility bus; None when it did not show up in
    time or the process ended first."""
    ended = object()  # ends the wait at once

    def look():
        if process.poll() is not None:
            return ended
        desktop = pyatspi.Registry.getDesktop(0)
        for application in children(desktop):
            try:
                if application is not None and application.get_process_id() == process.pid:
                    return application
            except Exception:
                continue
        return None
    found = wait_for(look, "the application on the accessibility bus")
    return None if found is ended else found


def check_tree(application):
    check(application.getRole() == pyatspi.ROLE_APPLICATION, "the application's role")
    check(application.name == "loQuarn", "the application is named loQuarn")
    windows = children(application)
    check(len(windows) == 1, "one window at start")
    frame = windows[0]
    check(frame.getRole() == pyatspi.ROLE_FRAME and frame.name == "loQuarn", "the frame")
    check({"active", "enabled", "showing", "visible", "resizable"} <= states(frame),
          "the frame's states")
    parts = children(frame)
    check([(p.getRole(), p.name) for p in parts] == [
        (pyatspi.ROLE_MENU_BAR, ""), (pyatspi.ROLE_LABEL, PROMPT), (pyatspi.ROLE_ENTRY, ""),
        (pyatspi.ROLE_PUSH_BUTTON, "Submit")], "the frame's children in reading order")
    bar, prompt, entry, submit = parts
    menus = {menu.name: [(item.getRole(), item.name) for item in children(menu)]
             for menu in children(bar)}
    check(menus == {"File": [(pyatspi.ROLE_MENU_ITEM, "Close"), (pyatspi.ROLE_MENU_ITEM, "Exit")],
                    "Help": [(pyatspi.ROLE_MENU_ITEM, "Help"), (pyatspi.ROLE_MENU_ITEM, "About")]},
          "the menus and their items")
    for menu in children(bar):
        check(menu.getRole() == pyatspi.ROLE_MENU, "the role of the menu " + menu.name)
        for item in children(menu):
            action = item.queryAction()
            check(action.nActions == 1 and action.getName(0) == "click",
                  "the click action of " + item.name)
            check("enabled" in states(item), item.name + " is enabled")
    check(text_of(prompt) == PROMPT, "the prompt's text")
    labels = [r.getTarget(0) for r in entry.getRelationSet()
              if r.getRelationType() == pyatspi.RELATION_LABELLED_BY]
    check(len(labels) == 1 and same(labels[0], prompt), "the prompt labels the entry")
    check({"editable", "single line", "focusable", "focused", "enabled"} <= states(entry),
          "the entry's states")
    check("Text" in pyatspi.listInterfaces(entry) and
          "EditableText" in pyatspi.listInterfaces(entry), "the entry's text interfaces")
    check(submit.queryAction().getName(0) == "click", "Submit's action")
    check("focusable" in states(submit) and "focused" not in states(submit), "Submit's states")

    # The places of the client area's parts: (85, 65) and (120, 130) in the client area of
    # the 350 x 275 window at (600, 300), under its 8-pixel frame, caption and menu bar; in
    # device pixels, as the screen has them.
    def device(*values):
        return tuple(scale * value for value in values)
    check(extents(frame) == device(600, 300, 350, 275), "the frame's extents")
    check(extents(entry) == device(600 + 8 + 85, 300 + 31 + 20 + 65, 150, 20),
          "the entry's extents")
    check(extents(entry, pyatspi.WINDOW_COORDS) == device(85, 20 + 65, 150, 20),
          "the entry's extents in window coordinates")
    check(extents(submit) == device(600 + 8 + 120, 300 + 31 + 20 + 130, 80, 20),
          "Submit's extents")
    check(extents(prompt)[:2] == device(600 + 8 + 15, 300 + 31 + 20 + 40), "the prompt's place")
    box = submit.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    inside = submit.queryComponent().getAccessibleAtPoint(box.x + box.width // 2,
                                                          box.y + box.height // 2,
                                                          pyatspi.DESKTOP_COORDS)
    check(inside is None or not same(inside, submit), "Submit has no children at its centre")
    found = frame.queryComponent().getAccessibleAtPoint(box.x + 1, box.y + 1,
                                                        pyatspi.DESKTOP_COORDS)
    check(same(found, submit), "the object at Submit's place is Submit")
    return frame, entry, submit


def check_editing(entry, events):
    editable = entry.queryEditableText()
    text = entry.queryText()
    events.clear()
    editable.insertText(0, "1234567890", 10)
    check(text_of(entry) == "123456789", "inserting stops at the limit of nine")
    check(text.caretOffset == 9, "the caret after the insertion")
    events.wait("object:text-changed:insert", entry, data="123456789")
    events.wait("object:text-caret-moved", entry, detail1=9)
    editable.deleteText(3, 9)
    check(text_of(entry) == "123", "deleting through EditableText")
    events.wait("object:text-changed:delete", entry, data="456789")
    editable.setTextContents("100")
    check(text_of(entry) == "100", "setting the whole text")
    text.setCaretOffset(1)
    check(text.caretOffset == 1, "moving the caret")
    text.setSelection(0, 0, 3)
    check(text.getSelection(0) == (0, 3), "selecting the text")
    text.setCaretOffset(3)


def check_submit(frame, entry, submit, events, entry_text, result):
    events.clear()
    check(submit.queryAction().doAction(0), "Submit's action is taken")
    found = events.wait("object:text-changed:insert", data=result)
    if not found:
        return None
    label = found[1]
    check(label.getRole() == pyatspi.ROLE_LABEL and text_of(label) == result,
          "the result line reads " + result)
    attributes = dict(a.split(":", 1) for a in label.getAttributes())
    check(attributes.get("container-live") == "polite", "the result line is a polite live region")
    check(label.parent is not None and same(label.parent, frame), "the result line is the frame's")
    # The click gave the focus to the button; the command gave it back to the field.
    button_focused = events.wait("object:state-changed:focused", submit, detail1=1)
    entry_focused = events.wait("object:state-changed:focused", entry, detail1=1)
    if button_focused and entry_focused:
        check(events.heard.index(button_focused) < events.heard.index(entry_focused),
              "the focus lands on the field after Submit")
    check("focused" in states(entry), "the field has the focus after Submit")
    check(text_of(entry) == entry_text, "Submit leaves the field's text alone")
    return label


def check_typing(window_id, entry, events):
    events.clear()
    subprocess.run(["xdotool", "windowfocus", "--sync", window_id], check=True, timeout=PATIENCE)
    subprocess.run(["xdotool", "key", "End", "BackSpace", "BackSpace", "BackSpace"], check=True,
                   timeout=PATIENCE)
    subprocess.run(["xdotool", "type", "12.7"], check=True, timeout=PATIENCE)
    wait_for(lambda: text_of(entry) == "12.7", "the typed text read back")
    check(text_of(entry) == "12.7", "typed with the keyboard, read back through Text")
    events.wait("object:text-changed:insert", entry)


def check_shortcut_menu(application, window_id, entry):
    """The field's shortcut menu, opened from the keyboard: a click on Select All chooses it."""
    subprocess.run(["xdotool", "windowfocus", "--sync", window_id], check=True, timeout=PATIENCE)
    subprocess.run(["xdotool", "key", "shift+F10"], check=True, timeout=PATIENCE)
    popup = wait_for(lambda: find_role(application, pyatspi.ROLE_POPUP_MENU),
                     "the field's shortcut menu")
    if popup is None:
        return
    select_all = find_role(popup, pyatspi.ROLE_MENU_ITEM, "Select All")
    check(select_all is not None and select_all.queryAction().doAction(0),
          "Select All's action is taken")
    wait_for(lambda: find_role(application, pyatspi.ROLE_POPUP_MENU) is None,
             "the shortcut menu to close")
    check(entry.queryText().getSelection(0) == (0, len(text_of(entry))),
          "Select All selects the whole field")


def check_box(application, frame, entry, events, open_box, caption, text):
    events.clear()
    check(open_box(), "the action that opens the " + caption + " box is taken")
    box = wait_for(lambda: find_role(application, pyatspi.ROLE_ALERT, caption),
                   "the " + caption + " box")
    if box is None:
        return
    events.wait("object:children-changed:add", application)
    events.wait("window:activate", box)
    events.wait("window:deactivate", frame)
    print("\n".join(describe(box)), flush=True)
    check({"modal", "active", "showing"} <= states(box), "the box's states")
    label = find_role(box, pyatspi.ROLE_LABEL)
    check(label is not None and text_of(label) == text, "the " + caption + " box's text")
    ok = find_role(box, pyatspi.ROLE_PUSH_BUTTON, "OK")
    check(ok is not None and {"is default", "focused"} <= states(ok), "its OK button is the default")
    check("enabled" not in states(frame), "the main window takes no input under the box")
    events.clear()
    check(ok.queryAction().doAction(0), "OK's action is taken")
    wait_for(lambda: len(children(application)) == 1, "the box to go")
    events.wait("object:children-changed:remove", application)
    # As on Windows, the main window activated again gives the focus back to the field.
    events.wait("object:state-changed:focused", entry, detail1=1)
    check("enabled" in states(frame), "the main window takes input again")


def main():
    global scale
    program, resources = sys.argv[1], sys.argv[2]
    scale = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    signal.alarm(100)  # the last resort against a hang
    Atspi.set_timeout(5000, 5000)
    server, display = start_xvfb("%dx%d" % (1280 * scale, 1024 * scale))
    os.environ["DISPLAY"] = display  # for the program and for xdotool
    os.environ["LOQUARN_SCALE"] = str(scale)
    process = None
    try:
        # The screen reader is there before the program, as on a desktop: asking for the
        # desktop starts the accessibility bus.
        pyatspi.Registry.getDesktop(0)
        process = subprocess.Popen([program], cwd=resources)
        application = find_application(process)
        if application is None:
            check(False, "the program runs and shows up on the accessibility bus")
            return 1
        frame = wait_for(lambda: find_role(application, pyatspi.ROLE_PUSH_BUTTON, "Submit") and
                         children(application)[0], "the main window with its Submit button")
        print("\n".join(describe(application)), flush=True)
        events = Events("object:text-changed", "object:text-caret-moved",
                        "object:state-changed", "object:children-changed", "window")
        frame, entry, submit = check_tree(application)

        check_editing(entry, events)
        label = check_submit(frame, entry, submit, events, "100", "Highest Prime Is: 97")

        window_id = subprocess.run(
            ["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(process.pid)],
            capture_output=True, text=True, timeout=PATIENCE, check=True).stdout.split()[0]
        check_typing(window_id, entry, events)
        again = check_submit(frame, entry, submit, events, "12.7", "Highest Prime Is: 11")
        check(again is not None and same(again, label), "the result line is the same object")
        check(events.find("object:text-changed:delete", label, data="Highest Prime Is: 97")
              is not None, "the old result is announced as gone")
        check_shortcut_menu(application, window_id, entry)

        bar = children(frame)[0]
        help_menu = children(bar)[1]
        about = children(help_menu)[1]
        check_box(application, frame, entry, events, lambda: about.queryAction().doAction(0),
                  "About", ABOUT)

        # The Help box from the open menu: its popup comes and goes as a window.
        events.clear()
        check(help_menu.queryAction().doAction(0), "the Help menu opens")
        popup = wait_for(lambda: find_role(application, pyatspi.ROLE_POPUP_MENU, "Help"),
                         "the Help menu's popup")
        events.wait("object:children-changed:add", application)
        if popup is not None:
            items = children(popup)
            check([i.name for i in items] == ["Help", "About"], "the popup's items")
            check_box(application, frame, entry, events, lambda: items[0].queryAction().doAction(0),
                      "Help", HELP)

        print("\n".join(describe(application)), flush=True)
        exit_item = children(children(bar)[0])[1]
        check(exit_item.queryAction().doAction(0), "File, Exit is taken")
        try:
            check(process.wait(timeout=PATIENCE) == 0, "the program ends with 0")
        except subprocess.TimeoutExpired:
            check(False, "the program ends after Exit")
    finally:
        # Whatever stopped the checks, the report says whether the program was still there.
        if process is not None and process.poll() is None:
            print("the program was still running", flush=True)
            process.kill()
            process.wait()
        elif process is not None and process.returncode != 0:
            print("the program ended with status %d (negative: the signal)" % process.returncode,
                  flush=True)
        server.kill()
        server.wait()
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
