#!/usr/bin/env bash
# The Debian package as a user gets it: built by cpack into a folder of these
# tests' own, unpacked there, and checked file by file.
#
#     package.sh build CPACK BUILD_DIR DIR  build the .deb into DIR, unpacked in DIR/root
#     package.sh contents DIR               the files, the dependencies, a stripped binary, the man page
#     package.sh lintian DIR                Debian's own checks: no errors, a hardened and lean binary
#     package.sh desktop DIR                the desktop entry, as shipped
#     package.sh metainfo DIR               the software-centre listing, as shipped (offline)
#     package.sh clean DIR
set -euo pipefail

mode=$1
shift
fail() { echo "FAIL: $*" >&2; exit 1; }

deb() {
    local found=("$1"/quorvel_*.deb)
    [[ -f ${found[0]} ]] || fail "no package in $1 (the package_build test makes it)"
    echo "${found[0]}"
}

case $mode in
build)
    cpack=$1 build=$2 dir=$3
    rm -rf "$dir"
    mkdir -p "$dir"
    "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$dir"
    dpkg-deb -x "$(deb "$dir")" "$dir/root"
    ;;
contents)
    dir=$1
    package=$(deb "$dir")
    listed=$(dpkg-deb -c "$package" | awk '{print $6}')
    for f in usr/bin/quorvel \
             usr/share/applications/quorvel.desktop \
             usr/share/icons/hicolor/scalable/apps/quorvel.svg \
             usr/share/metainfo/org.quorvel.Quorvel.metainfo.xml \
             usr/share/man/man1/quorvel.1.gz \
             usr/share/doc/quorvel/copyright \
             usr/share/doc/quorvel/changelog.gz; do
        grep -qx "\./$f" <<<"$listed" || fail "the package does not hold /$f"
    done
    file "$dir/root/usr/bin/quorvel" | grep -q ', stripped' || fail "the program is not stripped"
    # Computed from the libraries the program links, plus the SVG image
    # plugin Qt loads for the icon.
    depends=$(dpkg-deb -f "$package" Depends)
    for p in libqt6widgets6 libqscintilla2-qt6 libc6 libqt6svg6; do
        grep -q "\b$p\b" <<<"$depends" || fail "Depends lacks $p: $depends"
    done
    # The man page of the command, saying what it does, which options and
    # settings it takes and which files it reads and writes; a file it names
    # is one the package ships.
    page=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$dir/root/usr/share/man/man1/quorvel.1.gz" 2>"$dir/man.err")
    [[ -s $dir/man.err ]] && fail "the man page renders with warnings: $(cat "$dir/man.err")"
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT FILES; do
        grep -qx "$section" <<<"$page" || fail "the man page has no $section section"
    done
    grep -A1 -x NAME <<<"$page" | grep -q '^ *quorvel - ' || fail "the man page is not named after the command"
    # Every setting from outside it heeds, and the one folder it writes of
    # its own accord.
    environment=$(sed -n '/^ENVIRONMENT$/,/^[A-Z]/p' <<<"$page")
    for v in DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR QT_QPA_PLATFORMTHEME LC_ALL LC_CTYPE LANG \
             XDG_STATE_HOME; do
        grep -qw -- "$v" <<<"$environment" || fail "the man page's ENVIRONMENT does not list $v"
    done
    sed -n '/^FILES$/,/^[A-Z]/p' <<<"$page" | grep -q 'quorvel/recovery/' ||
        fail "the man page's FILES does not name the folder of the copies kept during a save"
    for f in $(grep -o '/usr/[^ ]*[^ .,;:)]' <<<"$page" | sort -u); do
        grep -qx "\.$f" <<<"$listed" || fail "the man page names $f, which the package does not hold"
    done
    grep -q '^License: GPL-3.0-or-later$' "$dir/root/usr/share/doc/quorvel/copyright" ||
        fail "the copyright file does not name GPL-3.0-or-later"
    recommends=$(dpkg-deb -f "$package" Recommends)
    for p in fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji; do
        grep -q "\b$p\b" <<<"$recommends" || fail "Recommends lacks $p: $recommends"
    done
    echo "package holds every file; Depends: $depends; Recommends: $recommends"
    ;;
lintian)
    dir=$1
    # Exits non-zero on any error; warnings and notes are shown.
    lintian --info --display-info "$(deb "$dir")" | tee "$dir/lintian.out"
    # Debian's hardening flags, and nothing in the binary it has no use for
    # (such as the compiler's version notes).
    ! grep -E ': (hardening-[a-z-]*|binary-has-unneeded-section) ' "$dir/lintian.out" ||
        fail "the binary is not built or stripped as Debian builds it"
    ;;
desktop)
    entry=$1/root/usr/share/applications/quorvel.desktop
    desktop-file-validate "$entry"
    grep -qx 'StartupNotify=true' "$entry" || fail "no StartupNotify=true"
    grep -q '^Keywords=.*;$' "$entry" || fail "no Keywords"
    grep -qx 'Exec=quorvel' "$entry" && [[ -x $1/root/usr/bin/quorvel ]] || fail "Exec names no program of the package"
    grep -qx 'Icon=quorvel' "$entry" || fail "the entry names another icon"
    ;;
metainfo)
    dir=$1
    info=$dir/root/usr/share/metainfo/org.quorvel.Quorvel.metainfo.xml
    appstreamcli validate --no-net --explain "$info"
    version=$(dpkg-deb -f "$(deb "$dir")" Version)
    grep -q "<release version=\"$version\"" "$info" || fail "no release entry for $version"
    grep -q '<screenshot type="default">' "$info" || fail "no screenshot"
    grep -q '<launchable type="desktop-id">quorvel.desktop</launchable>' "$info" ||
        fail "the listing does not launch the package's desktop entry"
    for b in $(grep -o '<binary>[^<]*</binary>' "$info" | sed 's/<[^>]*>//g'); do
        [[ -x $dir/root/usr/bin/$b ]] || fail "the listing provides the command $b, which the package does not hold"
    done
    grep -q '<binary>' "$info" || fail "the listing provides no command"
    grep -q '<project_license>GPL-3.0-or-later</project_license>' "$info" || fail "another licence"
    ;;
clean)
    rm -rf "$1"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
