#!/usr/bin/env bash
# Runs a test in a desktop session of its own: an X server, a session bus and
# the accessibility bus, so that Qt switches its accessibility on as it does
# when a screen reader runs.
#
#     desktop-session.sh AT_SPI_BUS_LAUNCHER COMMAND [ARGS...]
set -euo pipefail

if [[ "${DESKTOP_SESSION_INSIDE:-}" != 1 ]]; then
    export DESKTOP_SESSION_INSIDE=1
    exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- "$0" "$@"
fi

launcher=$1
shift
"$launcher" --launch-immediately &
bus=$!
trap 'kill "$bus" 2>/dev/null || true' EXIT

export QT_QPA_PLATFORM=xcb
# Without a screen reader asking for it, Qt leaves accessibility off.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$@"
