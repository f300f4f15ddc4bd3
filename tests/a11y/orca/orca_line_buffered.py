#!/usr/bin/python3
"""Runs Orca for a test: its debug log written line by line, and under a process name of its own.

Orca opens the file of --debug-file block-buffered, so a test reading it would see what Orca
said only kilobytes later: this opens that one file line-buffered. Orca also refuses to start
beside, or with --replace kills, any other process of the user named "orca": a test's Orca is
named "orca-test" instead, so that tests run side by side and leave a user's own Orca alone.
Orca itself runs unchanged:

    orca_line_buffered.py --debug-file=FILE [ORCA'S OTHER ARGUMENTS]
"""

import builtins
import ctypes
import runpy
import sys
import types

ORCA = "/usr/bin/orca"


def main():
    debug_files = [a.split("=", 1)[1] for a in sys.argv[1:] if a.startswith("--debug-file=")]
    if not debug_files:
        sys.exit("orca_line_buffered.py: --debug-file=FILE is needed")
    plain_open = builtins.open

    def line_buffered_open(file, mode="r", buffering=-1, *rest, **named):
        if file == debug_files[0] and "w" in mode:
            buffering = 1
        return plain_open(file, mode, buffering, *rest, **named)

    builtins.open = line_buffered_open

    def set_test_name(_name):
        PR_SET_NAME = 15
        ctypes.CDLL("libc.so.6").prctl(PR_SET_NAME, b"orca-test", 0, 0, 0)

    # Orca names its process through setproctitle when it can import it.
    sys.modules["setproctitle"] = types.SimpleNamespace(setproctitle=set_test_name)
    sys.argv = [ORCA] + sys.argv[1:]
    runpy.run_path(ORCA, run_name="__main__")


if __name__ == "__main__":
    main()
