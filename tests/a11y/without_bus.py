#!/usr/bin/python3
"""Without any session bus the program starts as it always did, and loads nothing of the
accessibility bridge: no module, no ATK, no GLib. On X11 it loads nothing of Wayland either.

    without_bus.py PROGRAM RESOURCE_DIR
"""

import os
import signal
import subprocess
import sys
import tempfile

from screen_reader import PATIENCE, start_xvfb


def main():
    program, resources = sys.argv[1], sys.argv[2]
    signal.alarm(60)  # the last resort against a hang
    server, display = start_xvfb()
    runtime = tempfile.TemporaryDirectory()  # a runtime folder with no bus socket in it
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE",
                                  "WAYLAND_DISPLAY", "LOQUARN_BACKEND")}
    environment.update(DISPLAY=display, XDG_RUNTIME_DIR=runtime.name)
    process = subprocess.Popen([program], cwd=resources, env=environment,
                               stderr=subprocess.PIPE, text=True)
    try:
        found = subprocess.run(
            ["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(process.pid)],
            env=environment, capture_output=True, text=True, timeout=PATIENCE)
        if found.returncode != 0 or not found.stdout.split():
            print("FAILED: no window came up")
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
