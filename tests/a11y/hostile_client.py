#!/usr/bin/python3
"""A client on the accessibility bus that passes ranges, offsets and counts far outside what
the program holds: every call answers at once, as if they were clamped to the text, and the
program then works on as before (100, Submit, 97).

Run inside a private session bus (dbus-run-session), like screen_reader.py:

    hostile_client.py PROGRAM RESOURCE_DIR
"""

import os
import signal
import subprocess
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402
import pyatspi  # noqa: E402

from screen_reader import (check, check_submit, check_tree, children, Events,  # noqa: E402
                           find_application, find_role, start_xvfb, text_of, verdict, wait_for)

BIG = 2147483647


def box(extents):
    """A box as (x, y, width, height), whichever form pyatspi gives it in."""
    if isinstance(extents, tuple):
        return tuple(extents)
    return (extents.x, extents.y, extents.width, extents.height)


def union(boxes):
    left = min(x for x, _, _, _ in boxes)
    top = min(y for _, y, _, _ in boxes)
    right = max(x + w for x, _, w, _ in boxes)
    bottom = max(y + h for _, y, _, h in boxes)
    return (left, top, right - left, bottom - top)


def bounded_ranges(accessible, x, y, width, height):
    """Text.GetBoundedRanges in screen coordinates, asked on the bus itself: libatspi's own
    reading of the answer does not survive it."""
    bus = subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus",
                          "--object-path", "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"],
                         capture_output=True, text=True, timeout=5).stdout.strip()
    answer = subprocess.run(
        ["gdbus", "call", "--address", bus[2:-3], "--dest", accessible.app.bus_name,
         "--object-path", accessible.path, "--method", "org.a11y.atspi.Text.GetBoundedRanges",
         str(x), str(y), str(width), str(height), "0", "0", "0"],
        capture_output=True, text=True, timeout=10)
    return answer.stdout.strip() or answer.stderr.strip()


def check_text_calls(entry):
    text = entry.queryText()
    editable = entry.queryEditableText()
    editable.setTextContents("100")
    wait_for(lambda: text_of(entry) == "100", "the field to read 100")
    characters = [box(text.getCharacterExtents(i, pyatspi.DESKTOP_COORDS)) for i in range(3)]
    whole = union(characters)
    cases = [
        ("the range extents of 0 to the largest offset",
         lambda: box(text.getRangeExtents(0, BIG, pyatspi.DESKTOP_COORDS)), whole),
        ("the range extents of 1 to 2",
         lambda: box(text.getRangeExtents(1, 2, pyatspi.DESKTOP_COORDS)), characters[1]),
        ("the range extents past the end",
         lambda: box(text.getRangeExtents(BIG - 1, BIG, pyatspi.DESKTOP_COORDS))[2] <= 0, True),
        ("the text of 0 to the largest offset", lambda: text.getText(0, BIG), "100"),
        ("the character at the largest offset", lambda: text.getCharacterAtOffset(BIG), 0),
        ("the ranges inside the largest rectangle",
         lambda: bounded_ranges(entry, 0, 0, BIG, BIG), "([(0, 3, '100', <0>)],)"),
    ]
    for what, call, expected in cases:
        try:
            got = call()
        except Exception as error:  # a call that timed out, the program being busy
            got = "no answer: %s" % error
        check(got == expected, "%s: %r, not %r" % (what, got, expected))

    edits = [
        ("selecting 0 to the largest offset", lambda: text.setSelection(0, 0, BIG),
         lambda: text.getSelection(0) == (0, 3)),
        ("deleting 1 to the largest offset", lambda: editable.deleteText(1, BIG),
         lambda: text_of(entry) == "1"),
        ("inserting at the largest offset", lambda: editable.insertText(BIG, "23", 2),
         lambda: text_of(entry) == "123"),
        ("inserting with the largest length", lambda: editable.insertText(0, "9", BIG),
         lambda: text_of(entry) == "9123"),
    ]
    for what, edit, done in edits:
        try:
            edit()
            check(wait_for(done, what) is not None, what)
        except Exception as error:
            check(False, "%s: no answer: %s" % (what, error))
    editable.setTextContents("100")


def main():
    program, resources = sys.argv[1], sys.argv[2]
    signal.alarm(100)  # the last resort against a hang
    Atspi.set_timeout(5000, 5000)
    server, display = start_xvfb()
    os.environ["DISPLAY"] = display
    process = None
    try:
        pyatspi.Registry.getDesktop(0)
        process = subprocess.Popen([program], cwd=resources)
        application = find_application(process)
        if application is None:
            check(False, "the program runs and shows up on the accessibility bus")
            return verdict()
        wait_for(lambda: find_role(application, pyatspi.ROLE_PUSH_BUTTON, "Submit"),
                 "the main window with its Submit button")
        frame, entry, submit = check_tree(application)
        check(frame.getChildAtIndex(BIG) is None, "no child at the largest index")
        check_text_calls(entry)
        events = Events("object:text-changed", "object:state-changed")
        check_submit(frame, entry, submit, events, "100", "Highest Prime Is: 97")
        check(children(application)[0] is not None, "the program still answers")
    finally:
        if process is not None:
            process.kill()
            process.wait()
        server.kill()
        server.wait()
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
