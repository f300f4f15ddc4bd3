"""The program on KWin at a fractional output scale: it takes the scale KWin prefers for its
surface and hands KWin a buffer of exactly round(size x scale) pixels, shown at its 96-dpi size
through a viewport, with a buffer scale of 1.

KWin runs nested-free (--virtual) on a private runtime folder and session bus. The packaged
binary carries a file capability that unprivileged containers refuse to execute, so a plain
copy of it runs from the test's own folder. What the program says on the wire is read from
libwayland's own log of it (WAYLAND_DEBUG=client). KWin without a render node composites with
QPainter only, and then its screenshot effect is not supported, so the pixels are read from the
buffer the program handed KWin: its shared memory, through /proc/PID/mem of the program (a
descendant of this test), once the buffer has been attached and committed.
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

# The prompt's ink at 96 dpi, in pixels; at a scale it is this times the scale, within a pixel.
PROMPT_INK = 284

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


def committed_buffer(wire, size):
    """The pool size and offset of the last buffer of `size`, once attached and committed."""
    width, height = size
    pools, found = {}, None
    for match in re.finditer(rf"wl_shm@\d+\.create_pool\(new id wl_shm_pool@(\d+), fd \d+, (\d+)\)"
                             rf"|wl_shm_pool@(\d+)\.create_buffer\(new id wl_buffer@(\d+), (\d+), "
                             rf"{width}, {height}, {width * 4}, ", wire):
        if match.group(1):
            pools[match.group(1)] = int(match.group(2))
        else:
            found = (pools[match.group(3)], match.group(4), int(match.group(5)),
                     match.end())
    if found is None:
        return None
    pool_size, buffer_id, offset, end = found
    if not re.search(rf"wl_surface@\d+\.attach\(wl_buffer@{buffer_id}, 0, 0\)\n"
                     rf"(?:.*\n)*?.*wl_surface@\d+\.commit\(\)", wire[end:]):
        return None
    return pool_size, offset


def read_buffer(pid, pool_size, offset, size):
    """The pixels of the program's buffer, rows of 0xRRGGBB, read from its mapped pool."""
    width, height = size
    mapped = []
    with open(f"/proc/{pid}/maps") as maps:
        for line in maps:
            start, end = (int(part, 16) for part in line.split()[0].split("-"))
            # The Wayland backend names the memfd of its pools so.
            if "memfd:loquarn-buffer" in line and end - start == -(-pool_size // 4096) * 4096:
                mapped.append(start)
    assert len(mapped) == 1, f"{len(mapped)} mapped pools of {pool_size} bytes"
    try:
        with open(f"/proc/{pid}/mem", "rb") as memory:
            memory.seek(mapped[0] + offset)
            data = memory.read(width * height * 4)
    except PermissionError as error:
        raise AssertionError(f"the program's memory cannot be read here ({error}); "
                             "see kernel.yama.ptrace_scope") from error
    pixels = memoryview(data).cast("I")
    return [[pixels[y * width + x] & 0xFFFFFF for x in range(width)] for y in range(height)]


def prompt_ink(rows):
    """The width of the first line of ink under the menu bar, in pixels."""
    background = rows[-2][-2]
    top = next(y for y, row in enumerate(rows) if row[-2] == background)
    band = []
    for y in range(top, len(rows)):
        inked = [x for x, pixel in enumerate(rows[y]) if pixel != background]
        if inked:
            band.append((inked[0], inked[-1]))
        elif band:
            break
    assert band, "no ink under the menu bar"
    return max(right for _, right in band) - min(left for left, _ in band) + 1


def program_pid(kwin_process):
    """The program's process id, among the session KWin started."""
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
                with open(f"/proc/{entry}/comm") as comm:
                    name = comm.read().strip()
            except OSError:
                continue
            # The third field after the name is the process group, which KWin's session keeps.
            if int(fields[2]) == kwin_process.pid and name == "loQuarn":
                return int(entry)
    return None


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
        wait_for(lambda: committed_buffer(wire(), buffer_size), "commit of that buffer",
                 kwin_process)
        pid = program_pid(kwin_process)
        assert pid is not None, "no loQuarn process in KWin's session"
        ink = prompt_ink(read_buffer(pid, *committed_buffer(wire(), buffer_size), buffer_size))
        expected = round(PROMPT_INK * percent / 100)
        assert abs(ink - expected) <= 1, f"prompt ink {ink} px wide, not {expected}"
        print(f"{percent} %: buffer {width} x {height}, viewport {viewport[0]} x {viewport[1]}, "
              f"prompt ink {ink} px")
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
