#!/bin/sh
# Runs a command under a private session bus of its own, on which the accessibility bus
# starts on demand. The accessibility bus puts its socket in XDG_RUNTIME_DIR (without one, in
# a folder shared by every session), so each run gets a runtime folder of its own; and the
# bus's services see no DISPLAY, since an unusable one makes the registry give up.
set -eu
runtime=$(mktemp -d "${TMPDIR:-/tmp}/loquarn-a11y-XXXXXX")
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
unset DISPLAY AT_SPI_BUS_ADDRESS NO_AT_BRIDGE DBUS_SESSION_BUS_ADDRESS
dbus-run-session -- "$@"
