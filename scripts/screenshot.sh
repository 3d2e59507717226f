#!/usr/bin/env bash
# Makes docs/screenshot.png from the real program: started in its own Xvfb
# with the default phrase list, the grid refilled until several cells show
# the default word "Blueberry" in red. Run it again after the window changes.
# Needs a built program and what `bash scripts/setup.sh --test` installs.
set -euo pipefail
cd "$(dirname "$0")/.."

exe=${1:-build/src/quorvel}
out=docs/screenshot.png
if [[ ! -x $exe ]]; then
    echo "no program at $exe: build it first (bash scripts/setup.sh --test)" >&2
    exit 1
fi

work=$(mktemp -d)
server='' program=''
cleanup() {
    [[ -n $program ]] && kill "$program" 2>/dev/null || true
    [[ -n $server ]] && kill "$server" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number once it takes clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
server=$!
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
export DISPLAY=":$(head -n1 "$work/display")"

# A plain session: no theme, scaling, session bus or saved state of the
# caller's desktop.
mkdir -m 700 "$work/runtime"
env -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS \
    -u QT_FONT_DPI -u XDG_CURRENT_DESKTOP -u SESSION_MANAGER -u XAUTHORITY \
    HOME="$work" XDG_CONFIG_HOME="$work/.config" XDG_DATA_HOME="$work/.local/share" XDG_CACHE_HOME="$work/.cache" \
    XDG_STATE_HOME="$work/.local/state" XDG_RUNTIME_DIR="$work/runtime" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 \
    "$exe" >/dev/null 2>&1 &
program=$!

window=''
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --pid "$program" 2>/dev/null | head -n1 || true)
    [[ -n $window ]] && break
    sleep 0.1
done
if [[ -z $window ]]; then
    echo "the program showed no window" >&2
    exit 1
fi
# No window manager: give the window the focus as one would; that fills the grid.
xdotool windowfocus --sync "$window"
eval "$(xdotool getwindowgeometry --shell "$window")"

# Layout positions (120 ppi) * 0.8: the grid and the refill button.
grid="449x161+$((X + 531))+$((Y + 390))"
refill_x=$((X + 538 + 112)) refill_y=$((Y + 275 + 13))
red_pixels() { import -window root -crop "$grid" -depth 8 txt:- | grep -c '#FF0000' || true; }

# The grid is filled at random: refill until a good part of it shows red.
sleep 0.5
for _ in $(seq 40); do
    # About 58 pure red pixels per highlighted "blueberry": three cells or more.
    (( $(red_pixels) >= 160 )) && break
    xdotool mousemove "$refill_x" "$refill_y" click 1
    sleep 0.3
done

xdotool mousemove 0 0 # nothing hovered
sleep 0.3
mkdir -p docs
import -window "$window" -strip "$out"
echo "wrote $out"
