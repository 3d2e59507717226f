#!/usr/bin/env bash
# Runs a test in a desktop session of its own: an X server, a session bus and
# the accessibility bus, so that Qt switches its accessibility on as it does
# when a screen reader runs. Everything the session makes (sockets, runtime
# and cache folders, logs) lives in one temporary folder that goes with the
# session, so runs started side by side share nothing, and nothing lands in
# the caller's home.
#
#     desktop-session.sh AT_SPI_BUS_LAUNCHER COMMAND [ARGS...]
set -euo pipefail

launcher=$1
shift

work=$(mktemp -d "${TMPDIR:-/tmp}/desktop-session.XXXXXX")
server='' bus='' a11y=''
stop() {
    [[ -n $1 ]] || return 0
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
cleanup() {
    # The launcher takes the accessibility bus's daemon with it.
    stop "$a11y"
    stop "$bus"
    stop "$server"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
fail() {
    echo "desktop-session: $1" >&2
    [[ -s $work/$2 ]] && cat "$work/$2" >&2
    exit 1
}

# The servers end with this script even when it is killed outright.
with_us=(setpriv --pdeathsig TERM)

# Each server picks a free address itself and writes it to a pipe once it
# takes clients: no guessed display number, no lock file to race for.
mkfifo "$work/display" "$work/address"
"${with_us[@]}" Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
server=$!
read -r -t 30 number <"$work/display" || fail "Xvfb gave no display" xvfb.log

mkdir -m 700 "$work/home" "$work/runtime"
export HOME=$work/home
export XDG_RUNTIME_DIR=$work/runtime
export XDG_CACHE_HOME=$work/home/.cache XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
    XDG_STATE_HOME=$work/home/.local/state
export DISPLAY=:$number
unset XAUTHORITY WAYLAND_DISPLAY SESSION_MANAGER

"${with_us[@]}" dbus-daemon --session --nofork --nosyslog --address="unix:path=$work/bus" --print-address=3 \
    3>"$work/address" >"$work/bus.log" 2>&1 &
bus=$!
read -r -t 30 address <"$work/address" || fail "the session bus did not start" bus.log
export DBUS_SESSION_BUS_ADDRESS=$address

# The accessibility bus, in the private runtime folder; Qt asks the session
# bus for it when it starts, so wait until the launcher has taken its name.
"${with_us[@]}" "$launcher" --launch-immediately >"$work/a11y.log" 2>&1 &
a11y=$!
owned() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'
}
for _ in $(seq 300); do
    owned && break
    kill -0 "$a11y" 2>/dev/null || fail "the accessibility bus launcher ended" a11y.log
    sleep 0.1
done
owned || fail "the accessibility bus did not start" a11y.log

export QT_QPA_PLATFORM=xcb
# Without a screen reader asking for it, Qt leaves accessibility off.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$@"
