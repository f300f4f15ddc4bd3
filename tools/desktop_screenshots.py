#!/usr/bin/python3
"""Pictures of the program beside a GTK 3 window on one X desktop at 125, 150 and 175 %.

For each scale a private Xvfb publishes Xft.dpi as desktops do (120, 144, 168); the program
and a GTK 3 window holding the program's prompt as a label start on it, side by side, and
the screen around both is written to FOLDER/desktop-at-PERCENT.png. The prompt's drawn width
in each is printed. Usage: tools/desktop_screenshots.py PROGRAM RESOURCE_DIR FOLDER
(Needs Xvfb, xprop, xdotool and python3-gi with GTK 3.)
"""

import os
import subprocess
import sys
import time

PROMPT = "Display the highest prime less than or equal to:"
BACKGROUND = (0xBD, 0xFC, 0xFB)
PATIENCE = 20


def edge(x, percent):
    """The program's rule for a 96-dpi edge at a scale: round(x * scale), halves up."""
    return (x * percent * 120 // 100 + 60) // 120 if x >= 0 else -edge(-x, percent)


def twin(output, program_place, percent):
    """The GTK 3 side, run on the desktop: shows the label, then takes the picture."""
    import gi
    gi.require_version("Gtk", "3.0")
    gi.require_version("Gdk", "3.0")
    from gi.repository import Gdk, GLib, Gtk

    # Desktops hand GTK the resolution through XSETTINGS; there is no settings daemon here.
    Gtk.Settings.get_default().set_property("gtk-xft-dpi", percent * 96 // 100 * 1024)
    program_left, program_top, program_width, program_height = program_place
    window = Gtk.Window(title="GTK 3")
    label = Gtk.Label(label=PROMPT)
    label.set_margin_start(16)
    label.set_margin_end(16)
    label.set_margin_top(40)
    label.set_margin_bottom(40)
    window.add(label)
    window.move(program_left + program_width + edge(24, percent), program_top)
    window.show_all()
    result = {}

    def capture():
        root = Gdk.get_default_root_window()
        x, y = window.get_window().get_origin()[1:]
        width, height = window.get_size()
        top = min(program_top, y) - 12
        area = (program_left - 12, top, x + width + 12 - (program_left - 12),
                max(program_top + program_height, y + height) + 12 - top)
        shot = Gdk.pixbuf_get_from_window(root, *area)
        shot.savev(output, "png", [], [])
        # The label's ink: columns that differ from the window's own background.
        own = Gdk.pixbuf_get_from_window(root, x, y, width, height)
        result["gtk"] = ink_width(own, own.get_pixels(), None)
        # The prompt's row: 40 below the client area's top, under the 20 of the menu bar.
        program = Gdk.pixbuf_get_from_window(
            root, program_left, program_top + edge(20 + 40, percent), program_width,
            edge(20 + 40 + 12, percent) - edge(20 + 40, percent))
        result["program"] = ink_width(program, program.get_pixels(), BACKGROUND)
        Gtk.main_quit()
        return False

    window.connect("map-event", lambda *a: GLib.timeout_add(300, capture))
    GLib.timeout_add_seconds(PATIENCE, Gtk.main_quit)
    Gtk.main()
    print(f"{percent} %: the program's prompt {result.get('program')} px, "
          f"the GTK 3 label {result.get('gtk')} px")


def ink_width(pixbuf, data, background):
    stride = pixbuf.get_rowstride()
    channels = pixbuf.get_n_channels()
    if background is None:
        background = tuple(data[0:3])
    first, last = None, None
    for y in range(pixbuf.get_height()):
        for x in range(pixbuf.get_width()):
            offset = y * stride + x * channels
            if tuple(data[offset:offset + 3]) != background:
                first = x if first is None else min(first, x)
                last = x if last is None else max(last, x)
    return 0 if first is None else last - first + 1


def main():
    if len(sys.argv) == 8 and sys.argv[1] == "--twin":
        twin(sys.argv[2], [int(a) for a in sys.argv[3:7]], int(sys.argv[7]))
        return 0
    program, resources, folder = (os.path.abspath(a) for a in sys.argv[1:4])
    for percent in (125, 150, 175):
        read, write = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                                   "2560x1600x24", "-nolisten", "tcp", "-noreset"],
                                  pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            display = ":" + pipe.readline().strip()
        environment = dict(os.environ, DISPLAY=display, LC_ALL="C.UTF-8", NO_AT_BRIDGE="1",
                           LOQUARN_BACKEND="x11", LOQUARN_CARET_BLINK_TIME="off",
                           GTK_THEME="Adwaita")
        for name in ("WAYLAND_DISPLAY", "LOQUARN_SCALE", "GDK_SCALE", "GDK_DPI_SCALE"):
            environment.pop(name, None)
        dpi = percent * 96 // 100
        # As xrdb publishes it, a STRING; the server keeps it after xprop leaves (-noreset).
        subprocess.run(["xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set",
                        "RESOURCE_MANAGER", f"Xft.dpi:\t{dpi}\n"],
                       env=dict(environment, LC_ALL="C"), check=True)
        loquarn = subprocess.Popen([program], cwd=resources, env=environment)
        try:
            found = subprocess.run(
                ["xdotool", "search", "--sync", "--onlyvisible", "--name", "loQuarn"],
                env=environment, check=True, timeout=PATIENCE, capture_output=True, text=True)
            window = found.stdout.split()[0]
            time.sleep(0.3)  # the first frame follows the map
            shape = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                                   env=environment, check=True, capture_output=True, text=True)
            place = dict(line.split("=", 1) for line in shape.stdout.split())
            subprocess.run([sys.executable, __file__, "--twin",
                            os.path.join(folder, f"desktop-at-{percent}.png"), place["X"],
                            place["Y"], place["WIDTH"], place["HEIGHT"], str(percent)],
                           env=environment, check=True, timeout=PATIENCE + 5)
        finally:
            loquarn.terminate()
            loquarn.wait()
            server.terminate()
            server.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
