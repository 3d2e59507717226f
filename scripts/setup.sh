#!/usr/bin/env bash
# Installs what building (and, with --test, testing) needs on Debian 12, then
# configures and builds into build/. Safe to run again: it installs only what
# is missing.
#
#     setup.sh            everything: the program, the tests and the benchmark
#     setup.sh --test     the same, with what the tests need installed too
#     setup.sh --program  only the program, quietly (what scripts/run.sh needs)
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
packages=(g++ make cmake qt6-base-dev libqscintilla2-qt6-dev libqt6svg6 fonts-liberation2 libuchardet-dev pkgconf)
# ICU's charset detector, which the encoding test measures beside the
# program's (uchardet): the tests are built by default.
[[ $mode == --program ]] || packages+=(libicu-dev)
if [[ $mode == --test ]]; then
    # A real X server, real input events and screenshots for the end-to-end
    # tests; libxcb's headers for the close request they send as a window
    # manager would (Qt's development package already pulls them in).
    packages+=(xvfb xdotool x11-utils imagemagick libxcb1-dev)
    # A session bus and the accessibility bus, for the accessibility tests.
    packages+=(dbus-daemon at-spi2-core)
    # A Wayland compositor and Qt's Wayland platform, for the Wayland test.
    packages+=(weston qt6-wayland)
    # Building the Debian package both ways (cpack, and dpkg-buildpackage
    # with debhelper, which also wants build-essential) and checking it and
    # its desktop files.
    packages+=(dpkg-dev debhelper build-essential file lintian man-db desktop-file-utils appstream)
    # Qt's and QScintilla's own translations, which the package recommends,
    # for the test of the file dialogs and context menus in German.
    packages+=(qt6-translations-l10n libqscintilla2-qt6-l10n)
    # Fonts for Chinese, Japanese and Korean, for emoji, and (Noto's core
    # set, one package of one design) for Hebrew, Arabic, Thai and
    # Devanagari, which the package recommends, so that the tests can read
    # such cells: Liberation has none of these scripts but Hebrew.
    packages+=(fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    # sudo resets the environment: the setting for apt goes through env.
    sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    # apt's and dpkg's progress only when something goes wrong.
    log=$(mktemp)
    if ! { "${sudo[@]}" apt-get update -qq &&
           "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
         } >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        exit 1
    fi
    rm -f "$log"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [[ $mode == --program ]]; then
    # Only the window, and its compiler output only when it fails.
    echo "Building Quorvel (log: build/build.log)"
    if ! cmake --build build --target Quorvel --parallel "$(nproc)" >build/build.log 2>&1; then
        cat build/build.log >&2
        exit 1
    fi
else
    cmake --build build --parallel "$(nproc)"
fi
