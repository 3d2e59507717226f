#!/usr/bin/env bash
# Installs what is missing, builds the program (nothing else), and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
    echo "Quorvel is a window and needs a graphical session (X11 or Wayland): neither" >&2
    echo "DISPLAY nor WAYLAND_DISPLAY is set. Run this from a desktop session, or use" >&2
    echo "scripts/test.sh (headless) or scripts/screenshot.sh (a private Xvfb)." >&2
    exit 1
fi
bash scripts/setup.sh --program
exec build/src/quorvel
