#!/usr/bin/python3
"""What Orca says for the program, beside what it says for a GTK 3 window doing the same job.

Run inside a private session bus (../private_bus.sh):

    orca_hears.py x11|wayland PROGRAM RESOURCE_DIR

Starts a display, speech-dispatcher and Orca (orca_session.py), then takes the same steps in
the GTK 3 twin (gtk_twin.py) and in the program, as a blind user would: the window comes up,
typing and editing in the field, Submit by the pointer, Submit through Orca's flat review
and its click, the menus by the keys, both boxes, and an Orca command that must not reach the
field. For every step the program must be heard saying at least every word the twin's step
was heard saying, and what the step must say (the result line after each Submit above all).
Prints both transcripts. On Wayland the steps that need a place on the screen or Orca's
keycodes are left out, and the program is held to what it must say alone (see steps()).
"""

import os
import re
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import orca_session  # noqa: E402
from orca_session import screen_reader as tree  # noqa: E402
import pyatspi  # noqa: E402

PROMPT = "Display the highest prime less than or equal to"
# Steps whose words differ by toolkit: each has a shortcut menu of its own.
OWN_WORDS = {"the field's shortcut menu"}
# Steps whose GTK words are compared only up to an utterance: what either toolkit is heard
# saying after Orca's click depends on whether its press was told while the button still had
# the focus (then Orca follows the focus there and back to the field) or not.
COMPARED_UNTIL = {"Submit through Orca's flat review and click": "slash"}
# Words that name the same thing in the two toolkits: GTK 3's entry field is a "text".
SAME_WORD = {"text": "entry"}
# Words Orca says for the GTK 3 twin on some runs only: "blank", for the caret coming to the end
# of the field as its selection ends, is said when Orca takes the caret's move apart from the
# selection's end, which a loaded machine decides.
SOMETIMES_SAID = {"blank"}
TIME = re.compile(r"\b\d?\d:\d\d(:\d\d)?( ?[AP]M)?\b", re.IGNORECASE)

check = tree.check


def words(utterances):
    found = set()
    for utterance in utterances:
        for word in re.findall(r"[\w']+", TIME.sub(" TIME ", utterance).lower()):
            found.add(SAME_WORD.get(word, word))
    return found


class Window:
    """One of the two windows, found on the accessibility bus, and the steps taken in it."""

    def __init__(self, session, name, command, folder):
        self.session = session
        self.name = name
        self.since = session.mark()  # what Orca said before the window came
        self.process = session.spawn(command, cwd=folder)
        self.application = tree.find_application(self.process)
        if self.application is None:
            raise RuntimeError(name + " did not come up on the accessibility bus")
        self.entry = session.wait(
            lambda: tree.find_role(self.application, pyatspi.ROLE_ENTRY) or
            tree.find_role(self.application, pyatspi.ROLE_TEXT), "the entry field of " + name)

    def entry_text(self):
        return tree.text_of(self.entry)

    def shows_result(self, result):
        frame = tree.children(self.application)[0]
        return any(child.getRole() == pyatspi.ROLE_LABEL and tree.text_of(child) == result
                   for child in tree.children(frame) + tree.children(tree.children(frame)[0]))

    def click(self, role, name):
        """Presses the pointer's button on an object, and lets go once the press has given it
        the focus (the buttons of both toolkits take it) and Orca is done with that."""
        found = tree.find_role(self.application, role, name)
        x, y, width, height = tree.extents(found)
        self.session.press(x + width // 2, y + height // 2)

        def focused():
            found.clearCache()
            return "focused" in tree.states(found)
        self.session.wait(focused, "%s to take the focus" % name)
        self.session.settle()
        self.session.release()

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=orca_session.PATIENCE)


def step_start(window, session):
    session.wait_said(PROMPT, window.since)


def step_typing(window, session):
    session.type("101")
    session.keys("BackSpace", "Home", "shift+End", "Right", "BackSpace", "BackSpace")
    session.type("100")
    session.wait(lambda: window.entry_text() == "100", "the field to read 100")


def step_submit_by_pointer(window, session):
    window.click(pyatspi.ROLE_PUSH_BUTTON, "Submit")
    session.wait(lambda: window.shows_result("Highest Prime Is: 97"), "the result for 100")


def enter_17(window, session):
    """From 100, the field edited to 17, and Orca done speaking the keys."""
    session.keys("BackSpace", "BackSpace")
    session.type("7")
    session.wait(lambda: window.entry_text() == "17", "the field to read 17")
    session.settle()


def step_submit_by_action(window, session):
    """Where the screen reader cannot click (Wayland), the button's own action."""
    enter_17(window, session)
    button = tree.find_role(window.application, pyatspi.ROLE_PUSH_BUTTON, "Submit")
    check(button.queryAction().doAction(0), window.name + ": Submit's action is taken")
    session.wait(lambda: window.shows_result("Highest Prime Is: 17"), "the result for 17")


def step_submit_through_orca(window, session):
    enter_17(window, session)
    # Flat review, line by line down to the button, and Orca's click on it.
    session.keys("KP_Subtract")
    for _ in range(8):
        since = session.mark()
        session.keys("KP_Page_Up")
        session.settle()
        if "Submit" in session.said(since):
            break
    # Orca's click looks whether the pointer moved and, when the server has not moved it yet,
    # takes the click for failed and clicks again beside it: a double click. The pointer waits
    # where Orca's flat review aims at the button (just left of its middle), so that a loaded
    # machine's slow pointer is not taken for a failed click.
    button = tree.find_role(window.application, pyatspi.ROLE_PUSH_BUTTON, "Submit")
    x, y, width, height = tree.extents(button)
    session.point(int(max(x, x + width / 2 - 1)), int(y + height / 2))
    session.keys("KP_Divide")
    session.wait(lambda: window.shows_result("Highest Prime Is: 17"), "the result for 17")
    # What the new line makes Orca say reaches it after the line is drawn: it belongs here,
    # not to the next step's keys.
    session.settle()
    # Flat review is left as it is: Orca leaves it by itself, without a word, when it hears
    # the focus move, which the click's press may or may not be told in time to make. The
    # next step's menus move it.


def step_menus(window, session):
    for key in ("F10", "Down", "Right", "Down"):
        session.keys(key)
        session.settle()
    session.keys("Escape")
    session.settle()
    session.keys("Escape")


def open_box(session, keys, last_line):
    """Chooses a box's item from the menus, and waits until its last line is heard."""
    for key in keys:
        session.keys(key)
        session.settle()
    since = session.mark()
    session.keys("Return")
    session.wait_said(last_line, since)
    session.settle()
    # OK, the default button, closes it; the field is read again.
    since = session.mark()
    session.keys("Return")
    session.wait_said(PROMPT, since)


def step_about_box(window, session):
    open_box(session, ("F10", "Down", "Right", "Down"), "support@loquarn")


def step_help_box(window, session):
    open_box(session, ("F10", "Down", "Right"), "entered is nine")


def step_shortcut_menu(window, session):
    for key in ("shift+F10", "Down"):
        session.keys(key)
        session.settle()
    since = session.mark()
    session.keys("Escape")
    session.wait_said(PROMPT, since)


def step_return(window, session):
    """Another program's window takes the focus, and the user comes back.

    Orca forgets the window it was in only for a deactivation within a second of the user's
    last key, which a loaded machine's window switch may well miss: then it takes the window
    coming back for the one still active and says nothing. So the other window is one Orca
    follows (elsewhere.py, up for the whole session: a program that has just come, or is just
    going, loses Orca events), and the step goes back only once Orca is heard there."""
    def activate(name):
        subprocess.run(["xdotool", "search", "--sync", "--name", "^%s$" % name,
                        "windowactivate", "--sync"], env=session.env, check=True,
                       timeout=orca_session.PATIENCE)
    since = session.mark()
    activate("Elsewhere")
    session.wait_said("Elsewhere frame", since)
    session.settle()
    since = session.mark()
    activate("loQuarn")
    session.wait_said(PROMPT, since)


def step_orca_command(window, session):
    before = window.entry_text()
    since = session.mark()
    session.keys("Insert+t")  # Orca: say the time
    session.wait(lambda: any(TIME.search(u) for u in session.said(since)), "Orca to say the time")
    session.settle()
    check(window.entry_text() == before,
          "%s: Orca's command left the field alone (it reads %r)" % (window.name,
                                                                      window.entry_text()))


def steps(kind):
    # On Wayland a client knows no place on the screen: neither the test nor Orca can point
    # at the button there, and Orca's clicks go through the X server only. Orca's own
    # commands there are not tried: Orca matches them by the X server's keycodes, and the
    # test's virtual keyboard (wtype) brings a keymap of its own.
    if kind == "x11":
        return [("start", step_start), ("typing", step_typing),
                ("Submit by the pointer", step_submit_by_pointer),
                ("Submit through Orca's flat review and click", step_submit_through_orca),
                ("F10 and the menus", step_menus), ("the field's shortcut menu", step_shortcut_menu),
                ("the About box", step_about_box), ("the Help box", step_help_box),
                ("back from another window", step_return),
                ("Insert+T, Orca's command", step_orca_command)]
    return [("start", step_start), ("typing", step_typing),
            ("Submit by its action", step_submit_by_action), ("F10 and the menus", step_menus),
            ("the field's shortcut menu", step_shortcut_menu), ("the About box", step_about_box),
            ("the Help box", step_help_box)]


# What the program must be heard saying at each step, in this order, each in an utterance after
# the one before: the result line after Submit above all (which the GTK 3 window does not say),
# and a menu's name as the highlight comes to it from the menu before.
EXPECTED = {
    "start": ["loQuarn frame", PROMPT + ": entry"],
    "typing": ["1", "0", "backspace"],
    "Submit by the pointer": ["Highest Prime Is: 97"],
    "Submit through Orca's flat review and click": ["Submit", "Highest Prime Is: 17"],
    "Submit by its action": ["Highest Prime Is: 17"],
    "F10 and the menus": ["File menu", "Close", "Help menu", "Help", "About",
                          PROMPT + ": entry 17"],
    "the field's shortcut menu": ["Undo", PROMPT + ": entry 17"],
    "the About box": ["Help menu", "About", "alert About", "support@loquarn.example.org",
                      "OK push button", PROMPT + ": entry 17"],
    "the Help box": ["Help menu", "alert Help", "entered is nine", "OK push button"],
    "back from another window": ["loQuarn frame", PROMPT + ": entry 17"],
    "Insert+T, Orca's command": ["TIME"],
}


def said_in_order(utterances, phrases):
    """The first phrase not heard after those before it, or None."""
    at = 0
    for phrase in phrases:
        found = next((i for i in range(at, len(utterances))
                      if phrase.lower() in utterances[i].lower()), None)
        if found is None:
            return phrase
        at = found + 1
    return None


def start_window(session, name, command, folder, starts):
    """The window, started up to `starts` times until Orca announces it, and when its last start
    began. Orca 43 on a loaded machine now and then says nothing at all for a GTK 3 window's
    first activation, though it reads the window well from then on: the twin, which only
    stands beside the program, is then started once more."""
    for _ in range(starts - 1):
        began = time.monotonic()
        window = Window(session, name, command, folder)
        try:
            step_start(window, session)
            return window, began
        except TimeoutError:
            print("%s: Orca said nothing for its window; it is started once more" % name)
            window.close()
            session.settle()
    began = time.monotonic()
    return Window(session, name, command, folder), began


def run_steps(session, kind, name, command, folder, then=None, starts=1):
    """What Orca said at each step, as {step: [utterances]}, and how long each step took, as
    {step: seconds}, for the transcript. With `then`, the run ends once the window has closed
    and Orca has said that for the window the focus goes to, so that nothing of this window's
    going reaches the next run."""
    heard, took = {}, {}
    window, began = start_window(session, name, command, folder, starts)
    since = window.since
    try:
        for step, take in steps(kind):
            if step != "start":
                since = session.mark()
                began = time.monotonic()
            try:
                take(window, session)
                session.settle()
            except TimeoutError as error:
                check(False, "%s, %s: %s" % (name, step, error))
            heard[step] = session.said(since)
            took[step] = time.monotonic() - began
    finally:
        since = session.mark()
        window.close()
    try:
        if then:
            session.wait_said(then, since)
    except TimeoutError as error:
        check(False, "%s, closing: %s" % (name, error))
    return heard, took


def main():
    kind, program, resources = sys.argv[1], sys.argv[2], sys.argv[3]
    signal.alarm(400)  # the last resort against a hang
    tree.Atspi.set_timeout(5000, 5000)
    session = orca_session.Session()
    try:
        if kind == "wayland":
            session.start_wayland()
        else:
            session.start_x11()
        os.environ.update({k: v for k, v in session.env.items()
                           if k in ("DISPLAY", "WAYLAND_DISPLAY")})
        session.start_orca()
        if kind == "x11":
            elsewhere = session.spawn(["/usr/bin/python3", os.path.join(HERE, "elsewhere.py")])
            if tree.find_application(elsewhere) is None:
                raise RuntimeError("elsewhere.py did not come up on the accessibility bus")
        # GTK 3 under sway loses keys and announces its window again and again with Orca 43:
        # there the program is held to what it must say alone.
        twin, twin_took = (run_steps(session, kind, "GTK 3",
                                     ["/usr/bin/python3", os.path.join(HERE, "gtk_twin.py")],
                                     None, then="Elsewhere frame", starts=2)
                           if kind == "x11" else ({}, {}))
        ours, ours_took = run_steps(session, kind, "loQuarn", [program], resources)
    finally:
        session.close()

    for step, _ in steps(kind):
        print("== " + step)
        if twin:
            print("   GTK 3:   (%4.1f s) " % twin_took.get(step, 0) +
                  " | ".join(twin.get(step, [])))
        print("   loQuarn: (%4.1f s) " % ours_took.get(step, 0) + " | ".join(ours.get(step, [])))
        if twin and step not in OWN_WORDS:
            theirs = twin.get(step, [])
            if COMPARED_UNTIL.get(step) in theirs:
                theirs = theirs[:theirs.index(COMPARED_UNTIL[step]) + 1]
            missing = words(theirs) - SOMETIMES_SAID - words(ours.get(step, []))
            check(not missing, "%s: loQuarn is not heard saying %s" % (step, sorted(missing)))
        spoken = [TIME.sub("TIME", u) for u in ours.get(step, [])]
        unheard = said_in_order(spoken, EXPECTED[step])
        check(unheard is None, "%s: loQuarn is heard saying %r in its turn" % (step, unheard))
    return tree.verdict()


if __name__ == "__main__":
    sys.exit(main())
