"""The program on KWin at a fractional output scale: it takes the scale KWin prefers for its
surface and hands KWin a buffer of exactly round(size x scale) pixels, shown at its 96-dpi size
through a viewport, with a buffer scale of 1.

KWin runs nested-free (--virtual) on a private runtime folder and session bus. The packaged
binary carries a file capability that unprivileged containers refuse to execute, so a plain
copy of it runs from the test's own folder. What the program says on the wire is read from
libwayland's own log of it (WAYLAND_DEBUG=client): KWin gives no screenshots to a test.
Usage: kwin_fractional.py PROGRAM RESOURCE_DIR WORK_DIR
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import time

PATIENCE = 30  # seconds: a bound against hanging only

# percent: (window buffer, window viewport)
CASES = {
    125: ((418, 295), (334, 236)),
    150: ((501, 354), (334, 236)),
    175: ((585, 413), (334, 236)),
}


def wait_for(predicate, what, process):
    deadline = time.monotonic() + PATIENCE
    while time.monotonic() < deadline:
        if predicate():
            return
        if process.poll() is not None:
            raise AssertionError(f"KWin ended before {what}")
        time.sleep(0.05)
    raise AssertionError(f"no {what} within {PATIENCE} s")


def run_case(program, resources, work, percent):
    buffer_size, viewport = CASES[percent]
    runtime = os.path.join(work, f"run-{percent}")
    shutil.rmtree(runtime, ignore_errors=True)
    os.makedirs(runtime, mode=0o700)
    log = os.path.join(runtime, "wire.log")
    kwin = os.path.join(work, "bin", "kwin_wayland")
    socket = f"loquarn-kwin-{os.getpid()}-{percent}"
    session = (
        f"env WAYLAND_DISPLAY={socket} LOQUARN_BACKEND=wayland NO_AT_BRIDGE=1 "
        f"LOQUARN_CARET_BLINK_TIME=off WAYLAND_DEBUG=client "
        f"sh -c 'cd \"{resources}\" && exec \"{program}\" 2>\"{log}\"'")
    environment = dict(os.environ, XDG_RUNTIME_DIR=runtime, LC_ALL="C",
                       QT_QPA_PLATFORM="offscreen", KWIN_COMPOSE="Q")
    for name in ("WAYLAND_DISPLAY", "DISPLAY", "LOQUARN_SCALE", "DBUS_SESSION_BUS_ADDRESS"):
        environment.pop(name, None)
    kwin_process = subprocess.Popen(
        ["dbus-run-session", "--", kwin, "--virtual", "--width", "1600", "--height", "1000",
         "--scale", f"{percent / 100:g}", "--socket", socket, "--exit-with-session", session],
        env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        start_new_session=True)
    try:
        def wire():
            try:
                with open(log, errors="replace") as handle:
                    return handle.read()
            except FileNotFoundError:
                return ""

        units = percent * 120 // 100
        wait_for(lambda: re.search(rf"preferred_scale\({units}\)", wire()),
                 f"preferred scale of {units}/120", kwin_process)
        width, height = buffer_size
        stride = width * 4
        wait_for(lambda: re.search(rf"create_buffer\(new id wl_buffer@\d+, \d+, {width}, {height}, "
                                   rf"{stride}, ", wire()),
                 f"buffer of {width} x {height}", kwin_process)
        text = wire()
        assert re.search(rf"wp_viewport@\d+\.set_destination\({viewport[0]}, {viewport[1]}\)",
                         text), f"no viewport of {viewport[0]} x {viewport[1]}"
        scales = re.findall(r"wl_surface@\d+\.set_buffer_scale\((\d+)\)", text)
        assert scales and set(scales[-1:]) == {"1"}, f"buffer scales {scales}"
        print(f"{percent} %: buffer {width} x {height}, viewport {viewport[0]} x {viewport[1]}")
    finally:
        try:
            os.killpg(kwin_process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            kwin_process.wait(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            os.killpg(kwin_process.pid, signal.SIGKILL)
            kwin_process.wait()


def main():
    program, resources, work = sys.argv[1:4]
    installed = shutil.which("kwin_wayland")
    if installed is None:
        print("kwin_wayland is not installed (package kwin-wayland)")
        return 77
    os.makedirs(os.path.join(work, "bin"), exist_ok=True)
    # A copy without the packaged file's capability, which these machines refuse to run.
    shutil.copyfile(installed, os.path.join(work, "bin", "kwin_wayland"))
    os.chmod(os.path.join(work, "bin", "kwin_wayland"), 0o755)
    for percent in CASES:
        run_case(os.path.abspath(program), os.path.abspath(resources), work, percent)
    return 0


if __name__ == "__main__":
    sys.exit(main())
