#!/usr/bin/env bash
# The Debian package as a user gets it, built both ways into a folder of these
# tests' own, unpacked there, and checked file by file: by cpack from the
# build folder, and from the Debian source package (debian/) by
# dpkg-buildpackage, in a temporary copy of the source tree.
#
#     package.sh build CPACK BUILD_DIR DIR  build the .deb with cpack into DIR, unpacked in DIR/root
#     package.sh debian SOURCE_DIR DIR      the same with dpkg-buildpackage: the .debs and the .changes
#     package.sh contents DIR               the files, the dependencies, a stripped binary, the man page
#     package.sh lintian DIR                Debian's own checks (of the .changes where there is one): no
#                                           error or warning, a hardened and lean binary
#     package.sh flags DIR                  the dpkg-buildpackage build: the distribution's flags, debug symbols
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
debian)
    source=$1 dir=$2
    rm -rf "$dir"
    mkdir -p "$dir"
    version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
    upstream=${version%-*}
    grep -q "project(Quorvel VERSION $upstream " "$source/CMakeLists.txt" ||
        fail "debian/changelog's upstream version $upstream is not the project's"
    # The source tree as a fresh clone has it (no build folder), copied.
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    tree=$work/quorvel-$upstream
    mkdir "$tree"
    if git -C "$source" rev-parse --show-toplevel >/dev/null 2>&1; then
        (cd "$source" && git ls-files -z --cached --others --exclude-standard |
            tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -xf - -C "$tree"
    else
        tar -C "$source" --exclude='./build*' -cf - . | tar -xf - -C "$tree"
    fi
    (cd "$tree" && DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc -b) >"$dir/build.log" 2>&1 ||
        { tail -40 "$dir/build.log" >&2; fail "dpkg-buildpackage failed (log: $dir/build.log)"; }
    cp "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo "$dir"/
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
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS 'EXIT STATUS' ENVIRONMENT FILES; do
        grep -qx "$section" <<<"$page" || fail "the man page has no $section section"
    done
    grep -A1 -x NAME <<<"$page" | grep -q '^ *quorvel - ' || fail "the man page is not named after the command"
    # The command line: its one argument and the program's own options.
    sed -n '/^SYNOPSIS$/,/^[A-Z]/p' <<<"$page" | grep -q '\[file\]' || fail "the man page's SYNOPSIS has no FILE"
    for option in -h --help -v --version; do
        sed -n '/^OPTIONS$/,/^[A-Z]/p' <<<"$page" | grep -q -- "^ *.*$option\b" ||
            fail "the man page's OPTIONS does not list $option"
    done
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
        grep -qx "\.$f/\?" <<<"$listed" || fail "the man page names $f, which the package does not hold"
    done
    copyright=$dir/root/usr/share/doc/quorvel/copyright
    grep -q '^License: GPL-3+$' "$copyright" || fail "the copyright file does not name GPL-3+"
    holders=$(sed -n 's/^Copyright: [0-9-]* //p' "$copyright")
    [[ -n $holders ]] && grep -q "^Copyright (C) [0-9-]* $holders\$" "$(dirname "$0")/../../LICENSE" ||
        fail "the copyright file's holders ($holders) are not those of LICENSE"
    # Nothing that merely holds a place.
    ! grep -rIl 'example\.\|\.example' "$dir/root" || fail "the package holds placeholder addresses (above)"
    for field in Maintainer Homepage; do
        ! dpkg-deb -f "$package" "$field" | grep -q example || fail "$field is a placeholder"
    done
    recommends=$(dpkg-deb -f "$package" Recommends)
    for p in fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji qt6-translations-l10n; do
        grep -q "\b$p\b" <<<"$recommends" || fail "Recommends lacks $p: $recommends"
    done
    echo "package holds every file; Depends: $depends; Recommends: $recommends"
    ;;
lintian)
    dir=$1
    # The .changes of a dpkg-buildpackage build covers its packages; cpack
    # makes the .deb alone.
    changes=("$dir"/*.changes)
    target=${changes[0]}
    [[ -f $target ]] || target=$(deb "$dir")
    lintian --info --display-info --fail-on error,warning "$target" | tee "$dir/lintian.out"
    # Debian's hardening flags, and nothing in the binary it has no use for
    # (such as the compiler's version notes).
    ! grep -E ': (hardening-[a-z-]*|binary-has-unneeded-section) ' "$dir/lintian.out" ||
        fail "the binary is not built or stripped as Debian builds it"
    ;;
flags)
    dir=$1
    dbgsym=("$dir"/quorvel-dbgsym_*.deb)
    [[ -f ${dbgsym[0]} ]] || fail "no debug-symbols package in $dir"
    dpkg-deb -x "${dbgsym[0]}" "$dir/dbgsym"
    debug=$(find "$dir/dbgsym/usr/lib/debug/.build-id" -name '*.debug' | head -1)
    [[ -n $debug ]] || fail "the debug-symbols package holds no debug file"
    # The compiler records its options: those of dpkg-buildflags, not the
    # project's own -O3 or none.
    units=$(readelf --debug-dump=info --dwarf-depth=1 "$debug" 2>/dev/null || true)
    producer=$(grep -m1 'DW_AT_producer.*GNU C++' <<<"$units" || true)
    # Every optimisation, code-generation and hardening flag dpkg-buildflags
    # gives (the rules ask for all of its hardening), whatever the release.
    expected=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)
    checked=0
    for flag in $expected; do
        [[ $flag == -O* || ($flag == -f* && $flag != -ffile-prefix-map=*) ]] || continue
        grep -q -- " $flag\b" <<<"$producer" || fail "the program was not compiled with $flag: $producer"
        checked=$((checked + 1))
    done
    ((checked >= 2)) || fail "dpkg-buildflags gave too little to check: $expected"
    ! grep -q -- ' -O3\b' <<<"$producer" || fail "the program was compiled with -O3: $producer"
    echo "$producer"
    ;;
desktop)
    entry=$1/root/usr/share/applications/quorvel.desktop
    desktop-file-validate "$entry"
    grep -qx 'StartupNotify=true' "$entry" || fail "no StartupNotify=true"
    grep -q '^Keywords=.*;$' "$entry" || fail "no Keywords"
    # A file manager's "Open with" passes the file chosen.
    grep -qx 'Exec=quorvel %f' "$entry" && [[ -x $1/root/usr/bin/quorvel ]] || fail "Exec names no program of the package"
    grep -qx 'MimeType=text/plain;' "$entry" || fail "the entry does not offer to open text files"
    grep -qx 'Icon=quorvel' "$entry" || fail "the entry names another icon"
    ;;
metainfo)
    dir=$1
    info=$dir/root/usr/share/metainfo/org.quorvel.Quorvel.metainfo.xml
    appstreamcli validate --pedantic --no-net --explain "$info"
    # The upstream version (a Debian build adds its revision).
    version=$(dpkg-deb -f "$(deb "$dir")" Version)
    version=${version%-*}
    grep -q "<release version=\"$version\"" "$info" || fail "no release entry for $version"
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
