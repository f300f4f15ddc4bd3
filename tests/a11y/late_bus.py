#!/usr/bin/python3
"""A screen reader that comes after the program finds it. In a session whose accessibility
bus is not up yet, on X11 under IceWM or on a headless sway, the program starts and loads
nothing of the bridge; two seconds later a pyatspi reader starts, which starts the bus, finds
the application and works it (100, Submit, 97). Then the accessibility bus is killed and a
reader starts it again: it finds the program again and works it again.

Run inside a private session bus (private_bus.sh), on which the accessibility bus starts on
demand:

    late_bus.py x11|wayland|x11-root-window PROGRAM RESOURCE_DIR [orca]

With x11-root-window there is no session bus: the bus is a bus daemon of the test's own whose
address goes on the root window's AT_SPI_BUS, and the second is another one. With "orca", Orca
is started last and must say the window and the field with the focus.
"""

import os
import re
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "orca"))
import orca_session  # noqa: E402  (the private displays)

PATIENCE = 15  # seconds; a bound against hanging only, nothing here measures speed
PROMPT = "Display the highest prime less than or equal to"
BRIDGE = ("loquarn-accessibility", "libatk", "libglib", "libdbus")


def wait_for(condition, what):
    return orca_session.wait_until(condition, what, PATIENCE)


def polling(pid):
    """Whether the program sleeps in its wait for events, with nothing left to do."""
    with open("/proc/%d/wchan" % pid) as wchan:
        return "poll" in wchan.read()


def bridge_libraries(pid):
    with open("/proc/%d/maps" % pid) as maps:
        return sorted({line.split()[-1] for line in maps
                       if "/" in line and any(part in line for part in BRIDGE)})


def session_call(env, *arguments):
    return subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                           "--object-path", "/org/freedesktop/DBus"] + list(arguments),
                          env=env, capture_output=True, text=True, timeout=PATIENCE)


def launcher_running(env):
    answer = session_call(env, "--method", "org.freedesktop.DBus.NameHasOwner", "org.a11y.Bus")
    return "true" in answer.stdout


def kill_accessibility_bus(env):
    """Ends the bus launcher of this session and the bus daemon it started, as a crash would."""
    answer = session_call(env, "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                          "org.a11y.Bus")
    found = re.search(r"uint32 (\d+)", answer.stdout)
    if not found:
        raise RuntimeError("no owner of org.a11y.Bus to kill: " + answer.stderr)
    launcher = int(found.group(1))
    with open("/proc/%d/task/%d/children" % (launcher, launcher)) as children:
        daemons = [int(pid) for pid in children.read().split()]
    for pid in daemons + [launcher]:
        os.kill(pid, signal.SIGKILL)
    wait_for(lambda: not launcher_running(env), "the accessibility bus to go")
    # A launcher that crashed leaves its address on the root window, where a new reader
    # would look first: the session clears it, as a new launcher would overwrite it.
    if "DISPLAY" in env:
        subprocess.run(["xprop", "-root", "-remove", "AT_SPI_BUS"], env=env, check=True,
                       timeout=PATIENCE)


class PublishedBus:
    """An accessibility bus of its own whose address goes on the root window's AT_SPI_BUS, as a
    desktop without a session bus publishes it; stop() ends it as a crash would and takes the
    address off."""

    def __init__(self, session, name):
        socket = os.path.join(session.folder, name)
        self.daemon = session.spawn(
            ["dbus-daemon", "--config-file=/usr/share/defaults/at-spi2/accessibility.conf",
             "--nofork", "--print-address=1", "--address=unix:path=" + socket],
            stdout=subprocess.PIPE, text=True)
        self.address = self.daemon.stdout.readline().strip()
        self.env = session.env
        subprocess.run(["xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS",
                        self.address], env=self.env, check=True, timeout=PATIENCE)

    def stop(self):
        self.daemon.kill()
        self.daemon.wait()
        subprocess.run(["xprop", "-root", "-remove", "AT_SPI_BUS"], env=self.env, check=True,
                       timeout=PATIENCE)


def read_program(env, pid):
    """A new screen reader, in a process of its own: starts the bus if it is not up, finds the
    program and works it. Returns what it reported, and whether every check passed."""
    reader = subprocess.run(["/usr/bin/python3", "-u", os.path.abspath(__file__), "reader",
                             str(pid)], env=env, capture_output=True, text=True,
                            timeout=4 * PATIENCE)
    return reader.stdout + reader.stderr, reader.returncode == 0


def reader(pid):
    """The screen reader's side: the application of process `pid`, 100 typed, Submit, 97."""
    import screen_reader as tree
    tree.Atspi.set_timeout(5000, 5000)

    class Process:
        def __init__(self, pid):
            self.pid = pid

        def poll(self):
            return None if os.path.exists("/proc/%d" % self.pid) else 1

    application = tree.find_application(Process(pid))
    if application is None:
        tree.check(False, "the program shows up on the accessibility bus")
        return tree.verdict()
    frame = tree.wait_for(lambda: tree.find_role(application, tree.pyatspi.ROLE_PUSH_BUTTON,
                                                 "Submit") and tree.children(application)[0],
                          "the main window with its Submit button")
    tree.check(application.name == "loQuarn", "the application is named loQuarn")
    parts = tree.children(frame)
    tree.check([p.getRole() for p in parts] == [
        tree.pyatspi.ROLE_MENU_BAR, tree.pyatspi.ROLE_LABEL, tree.pyatspi.ROLE_ENTRY,
        tree.pyatspi.ROLE_PUSH_BUTTON], "the frame's children")
    _, _, entry, submit = parts
    events = tree.Events("object:text-changed", "object:state-changed")
    entry.queryEditableText().setTextContents("100")
    tree.wait_for(lambda: tree.text_of(entry) == "100", "the field to read 100")
    tree.check_submit(frame, entry, submit, events, "100", "Highest Prime Is: 97")
    return tree.verdict()


def main():
    kind, program, resources = sys.argv[1:4]
    with_orca = sys.argv[4:] == ["orca"]
    signal.alarm(100)  # the last resort against a hang
    session = orca_session.Session()
    failures = []
    try:
        if kind == "wayland":
            session.start_wayland()
        else:
            session.start_x11()
        if launcher_running(session.env):
            raise RuntimeError("the accessibility bus is up before the test starts it")
        published = kind == "x11-root-window"
        if published:
            # No session bus: the program and the readers find the bus on the root window.
            session.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(
                session.folder, "no-session-bus")
        process = session.spawn([program], cwd=resources)
        wait_for(lambda: polling(process.pid) and polling(process.pid), "the program to start")
        loaded = bridge_libraries(process.pid)
        if loaded:
            failures.append("loaded without a bus: " + ", ".join(loaded))
        # The screen reader comes two seconds after the program, as a user starts it.
        time.sleep(2)
        steps = [("the bus started after the program", None),
                 ("the bus killed and started again", kill_accessibility_bus)]
        buses = []
        if published:
            def start_bus(env):
                if buses:
                    buses[-1].stop()
                buses.append(PublishedBus(session, "bus-%d" % len(buses)))
                return dict(env, AT_SPI_BUS_ADDRESS=buses[-1].address)
            steps = [("the bus published after the program", start_bus),
                     ("the bus killed and another published", start_bus)]
        for step, before in steps:
            reader_env = (before(session.env) if before is not None else None) or session.env
            report, passed = read_program(reader_env, process.pid)
            print("%s:\n%s" % (step, report), flush=True)
            if not passed:
                failures.append(step + ": the reader failed")
        if with_orca:
            # Orca, started last, hears the window and the focus as it comes.
            session.start_orca()
            for phrase in ("loQuarn frame", PROMPT + ": entry"):
                try:
                    session.wait_said(phrase, 0)
                except TimeoutError as error:
                    failures.append(str(error))
        if process.poll() is not None:
            failures.append("the program ended with %d" % process.returncode)
    finally:
        session.close()
    for failure in failures:
        print("FAILED: " + failure)
    print("every check passed" if not failures else "%d checks failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    if sys.argv[1] == "reader":
        sys.exit(reader(int(sys.argv[2])))
    sys.exit(main())
