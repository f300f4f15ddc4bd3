"""A screen reader's session for a test: a private X server (under IceWM) or the display the
caller gives, speech-dispatcher speaking with espeak-ng into a null sound device, and Orca
with its debug log, from which the test reads what Orca said. Run inside a private session
bus (../private_bus.sh); everything started here is stopped by close()."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import screen_reader  # noqa: E402  (its Xvfb start and its AT-SPI helpers)

PATIENCE = 30  # seconds; a bound against hanging only, nothing here measures speed
# How long Orca writes nothing before it is taken to be done with what it heard, once it has
# heard every key pressed and finished every event it queued.
QUIET = 0.15  # seconds
# What Orca said, from its start to its end (a text may run over several lines), then the
# voice it was said in.
SPEECH_START = "SPEECH OUTPUT: '"
SPEECH_END = re.compile(r"'\s*\[?(\{.*\})?\]?\s*$")


def wait_until(condition, what, patience=PATIENCE):
    """Returns what `condition` gives once it is true; TimeoutError after `patience` seconds."""
    deadline = time.monotonic() + patience
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.02)
    raise TimeoutError("timed out waiting for " + what)


class Session:
    def __init__(self):
        self.processes = []
        self.folder = tempfile.mkdtemp(prefix="loquarn-orca-")
        home = os.path.join(self.folder, "home")
        os.makedirs(home)
        # No sound card: speech goes to ALSA's null device.
        with open(os.path.join(home, ".asoundrc"), "w") as asoundrc:
            asoundrc.write("pcm.!default { type null }\n")
        # speech-dispatcher plays through ALSA (there is no sound server), with espeak-ng.
        config = os.path.join(home, ".config", "speech-dispatcher")
        os.makedirs(config)
        with open(os.path.join(config, "speechd.conf"), "w") as speechd:
            speechd.write('AudioOutputMethod "alsa"\n'
                          'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n'
                          'DefaultModule espeak-ng\n')
        self.env = dict(os.environ, HOME=home, LANG="C.UTF-8", LC_ALL="C.UTF-8",
                        XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                        XDG_CACHE_HOME=os.path.join(home, ".cache"))
        self.log_path = os.path.join(self.folder, "orca.log")
        self.log = None
        self.wayland = False
        self.lines = []  # what Orca said, in order
        self.speaking = None  # a text read in part
        self.queued = self.handled = 0  # the events Orca queued, and those it is done with
        self.pressed = self.heard_pressed = 0  # keys pressed, and those Orca heard

    def start_x11(self):
        server, display = screen_reader.start_xvfb()
        self.processes.append(server)
        self.env["DISPLAY"] = display
        self.env.pop("WAYLAND_DISPLAY", None)
        # On a loaded machine xdotool's press and release of a key may lie further apart than
        # the server's repeat delay, which would type the key again: the keys do not repeat.
        subprocess.run(["xset", "r", "off"], env=self.env, check=True, timeout=PATIENCE)
        self.tell_bus_services()
        self.spawn(["icewm"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.wait(lambda: subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True,
            text=True).stdout.find("window id") >= 0, "IceWM to manage the screen")

    def start_wayland(self):
        """A headless sway on a socket of its own. sway will not run as root: then it runs as
        nobody, in a folder nobody owns, and root's clients reach its socket all the same."""
        runtime = os.path.join(self.folder, "sway")
        os.makedirs(runtime)
        config = os.path.join(runtime, "config")
        with open(config, "w") as settings:
            settings.write("default_border none\nfocus_follows_mouse no\n"
                           "output HEADLESS-1 resolution 1280x800 position 0 0\n")
        os.chmod(self.folder, 0o755)
        command = ["sway", "-c", config]
        if os.getuid() == 0:
            shutil.chown(runtime, "nobody", "nogroup")
            command = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                       "--pdeathsig", "SIGKILL"] + command
        compositor = dict(self.env, XDG_RUNTIME_DIR=runtime, WLR_BACKENDS="headless",
                          WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK"):
            compositor.pop(name, None)
        self.spawn(command, env=compositor, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def sockets():
            names = os.listdir(runtime)
            socket = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
            ipc = [n for n in names if n.startswith("sway-ipc.")]
            return socket and ipc and (socket[0], ipc[0])
        socket, ipc = self.wait(sockets, "sway's sockets")
        self.env.pop("DISPLAY", None)
        self.env["WAYLAND_DISPLAY"] = os.path.join(runtime, socket)
        self.env["SWAYSOCK"] = os.path.join(runtime, ipc)
        self.wait(lambda: subprocess.run(["swaymsg", "-t", "get_version"], env=self.env,
                                         capture_output=True).returncode == 0, "sway to answer")
        self.wayland = True
        # A keyboard that stays, so that the seat keeps one between the keys typed.
        self.spawn(["wtype", "-s", "86400000"])
        self.tell_bus_services()

    def tell_bus_services(self):
        """The accessibility bus and its registry, started on demand from here on, reach the
        display: the registry makes the pointer clicks a screen reader asks for there."""
        names = [n for n in ("DISPLAY", "WAYLAND_DISPLAY") if n in self.env]
        subprocess.run(["dbus-update-activation-environment"] +
                       ["%s=%s" % (n, self.env[n]) for n in names], env=self.env, check=True,
                       timeout=PATIENCE)

    def spawn(self, command, **options):
        process = subprocess.Popen(command, env=options.pop("env", self.env), **options)
        self.processes.append(process)
        return process

    def start_orca(self):
        # speech-dispatcher in the foreground, on the socket in this run's XDG_RUNTIME_DIR.
        self.spawn(["speech-dispatcher", "--run-single", "--timeout", "0", "--log-level", "4",
                    "--log-dir", self.folder],
                   stdout=open(os.path.join(self.folder, "spd.out"), "w"), stderr=subprocess.STDOUT)
        orca = self.env
        if self.wayland:
            # Orca 43 reads and sets the keymap through the X server even on Wayland, as a
            # GNOME session's Xwayland lets it: it gets a private X server for that alone.
            server, display = screen_reader.start_xvfb()
            self.processes.append(server)
            orca = dict(self.env, DISPLAY=display)
        self.spawn(["/usr/bin/python3", os.path.join(HERE, "orca_line_buffered.py"),
                    "--debug-file=" + self.log_path], env=orca,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.wait(lambda: os.path.exists(self.log_path), "Orca's debug log")
        self.log = open(self.log_path, "r", encoding="utf-8", errors="replace", newline="\n")
        self.wait_said("Screen reader on", 0)

    def read(self):
        """Takes in what Orca wrote since the last look: whole lines only."""
        while True:
            position = self.log.tell()
            line = self.log.readline()
            if not line.endswith("\n"):
                self.log.seek(position)
                return
            if line.startswith("vvvvv PROCESS ATSPI_KEY_PRESSED_EVENT"):
                self.heard_pressed += 1
            elif "EVENT MANAGER: Queueing " in line:
                self.queued += 1
            elif line.startswith("^^^^^ PROCESS OBJECT EVENT") or "EVENT MANAGER: Pruning " in line:
                self.handled += 1
            if self.speaking is None:
                start = line.find(SPEECH_START)
                if start < 0:
                    continue
                self.speaking = ""
                line = line[start + len(SPEECH_START):]
            self.speaking += line
            end = SPEECH_END.search(self.speaking)
            if end:
                self.lines.append(" ".join(self.speaking[:end.start()].split()))
                self.speaking = None

    def mark(self):
        self.read()
        return len(self.lines)

    def said(self, since):
        self.read()
        return self.lines[since:]

    def wait(self, condition, what):
        return wait_until(condition, what)

    def wait_said(self, pattern, since):
        """Waits until Orca says something matching `pattern` after the mark `since`."""
        expression = re.compile(pattern, re.IGNORECASE)
        return self.wait(lambda: any(expression.search(u) for u in self.said(since)),
                         "Orca to say %r; it said %r" % (pattern, self.lines[since:]))

    def settle(self):
        """Waits until Orca has heard every key pressed, has finished every event it queued
        and has written nothing more for a moment: Orca tells no other way that it is done
        with what it heard. A program passes a key to Orca before it acts on it, so one slow
        to pass keys on (GTK 3 waits on Orca's answer for each) is waited for too, and what it
        says stays in the step that pressed the key. (Not the keys let go: the release of a key
        that closed a window goes with the window.)"""
        def keys_heard():
            self.read()
            return self.heard_pressed >= self.pressed
        try:
            self.wait(keys_heard, "Orca to hear every key pressed")
        except TimeoutError:
            self.heard_pressed = self.pressed  # a key missed spoils no later step
            raise
        last = None
        def idle():
            nonlocal last
            self.read()
            size = self.log.tell()
            steady = self.queued <= self.handled and last == size
            last = size
            if not steady:
                time.sleep(QUIET)
            return steady
        self.wait(idle, "Orca to handle what it heard")
        self.read()

    def keys(self, *keys):
        """Presses keys one after the other, each as xdotool names it ("shift+End")."""
        for key in keys:
            if not self.wayland:
                self.pressed += len(key.split("+"))
                command = ["xdotool", "key", "--delay", "60", key]
            else:
                *held, last = key.split("+")
                modifiers = [h for h in held if h.lower() in ("shift", "ctrl", "alt")]
                others = [h for h in held if h not in modifiers]
                # The virtual keyboard sets modifiers without pressing a key for them.
                self.pressed += len(others) + 1
                command = ["wtype"]
                for name in modifiers:
                    command += ["-M", name.lower()]
                for name in others:
                    command += ["-P", name]
                command += ["-k", last]
                for name in reversed(others):
                    command += ["-p", name]
                for name in reversed(modifiers):
                    command += ["-m", name.lower()]
            subprocess.run(command, env=self.env, check=True, timeout=PATIENCE)

    def type(self, text):
        """Types digits and lower-case letters, which take no modifier."""
        self.pressed += len(text)
        command = (["wtype", "-d", "120", text] if self.wayland else
                   ["xdotool", "type", "--delay", "120", text])
        subprocess.run(command, env=self.env, check=True, timeout=PATIENCE)

    def point(self, x, y):
        """The pointer moved to a place, and there once this returns."""
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], env=self.env,
                       check=True, timeout=PATIENCE)

    def press(self, x, y):
        """The pointer's button pressed at a place; a click as a hand makes it is the press,
        heard out, then the release."""
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "mousedown", "1"],
                       env=self.env, check=True, timeout=PATIENCE)

    def release(self):
        subprocess.run(["xdotool", "mouseup", "1"], env=self.env, check=True, timeout=PATIENCE)

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if self.log:
            self.log.close()
        if os.environ.get("LOQUARN_KEEP_ORCA_LOG"):
            print("Orca's log stays in " + self.log_path)
        else:
            shutil.rmtree(self.folder, ignore_errors=True)
