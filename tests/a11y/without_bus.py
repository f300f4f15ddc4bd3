#!/usr/bin/python3
"""Without an accessibility bus the program starts as it always did, and loads nothing of the
accessibility bridge: no module, no ATK, no GLib. On X11 it loads nothing of Wayland either.
With "session-bus" it runs on the session bus it was given, on which nobody has started the
accessibility bus; otherwise with no bus at all.

    without_bus.py PROGRAM RESOURCE_DIR [session-bus]
"""

import os
import signal
import subprocess
import sys
import tempfile
import time

from screen_reader import PATIENCE, start_xvfb


def started_up(pid, window, environment):
    """Waits until the work the start-up puts off past the first frame is done: the window
    icon, which comes just before the accessibility bridge would load, is on the window, and
    the program waits for events again."""
    deadline = time.monotonic() + PATIENCE
    while time.monotonic() < deadline:
        icon = subprocess.run(["xprop", "-id", window, "-len", "4", "_NET_WM_ICON"],
                              env=environment, capture_output=True, text=True)
        if "not found" not in icon.stdout and icon.returncode == 0:
            break
        time.sleep(0.02)
    else:
        return False
    while time.monotonic() < deadline:
        with open("/proc/%d/wchan" % pid) as wchan:
            if "poll" in wchan.read():
                return True
        time.sleep(0.02)
    return False


def main():
    program, resources = sys.argv[1], sys.argv[2]
    session_bus = len(sys.argv) > 3 and sys.argv[3] == "session-bus"
    signal.alarm(60)  # the last resort against a hang
    server, display = start_xvfb()
    runtime = tempfile.TemporaryDirectory()  # a runtime folder with no bus socket in it
    dropped = ["AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE", "WAYLAND_DISPLAY", "LOQUARN_BACKEND"]
    if not session_bus:
        dropped.append("DBUS_SESSION_BUS_ADDRESS")
    environment = {key: value for key, value in os.environ.items() if key not in dropped}
    environment.update(DISPLAY=display)
    if not session_bus:
        environment.update(XDG_RUNTIME_DIR=runtime.name)
    process = subprocess.Popen([program], cwd=resources, env=environment,
                               stderr=subprocess.PIPE, text=True)
    try:
        found = subprocess.run(
            ["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(process.pid)],
            env=environment, capture_output=True, text=True, timeout=PATIENCE)
        if found.returncode != 0 or not found.stdout.split():
            print("FAILED: no window came up")
            return 1
        if not started_up(process.pid, found.stdout.split()[0], environment):
            print("FAILED: the start-up did not finish")
            return 1
        with open("/proc/%d/maps" % process.pid) as maps:
            loaded = [line.split()[-1] for line in maps if "/" in line]
        bridge = sorted({path for path in loaded
                         if any(part in os.path.basename(path)
                                for part in ("loquarn-accessibility", "libatk", "libglib",
                                             "libdbus"))})
        if bridge:
            print("FAILED: loaded without a bus: " + ", ".join(bridge))
            return 1
        wayland = sorted({path for path in loaded
                          if any(part in os.path.basename(path)
                                 for part in ("loquarn-wayland", "libwayland", "libxkbcommon",
                                              "libdecor"))})
        if wayland:
            print("FAILED: loaded on X11: " + ", ".join(wayland))
            return 1
        print("the window came up, and nothing of the bridge or of Wayland was loaded")
        return 0
    finally:
        process.kill()
        errors = process.communicate()[1]
        if errors:
            print("the program said: " + errors)
        server.kill()
        server.wait()
        runtime.cleanup()


if __name__ == "__main__":
    sys.exit(main())
