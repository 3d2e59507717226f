#!/usr/bin/env bash
# scripts/setup.sh as a user who installs through sudo: apt must get
# DEBIAN_FRONTEND=noninteractive (no debconf question waits, hidden in the
# log) although sudo resets the environment. The script runs from a copy in
# a folder of this test's own, with stand-ins for what it calls: nothing is
# installed or built.
#
#     setup-sudo.sh SOURCE_DIR
set -euo pipefail

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/repo/scripts" "$work/bin"
cp "$1/scripts/setup.sh" "$work/repo/scripts/"
stub() { printf '#!/bin/bash\n%s\n' "$2" >"$work/bin/$1"; chmod +x "$work/bin/$1"; }
stub id '[[ $1 == -u ]] && echo 1000 || exec /usr/bin/id "$@"'
stub dpkg-query 'exit 1'
# What sudo's env_reset leaves: a set PATH and sudo's own variables. That
# PATH holds the stand-ins alone, so that nothing run through sudo (tests run
# as root) reaches a real apt, dpkg or anything else.
stub sudo "exec /usr/bin/env -i PATH='$work/bin' SUDO_USER=tester \"\$@\""
stub env 'exec /usr/bin/env "$@"'
stub apt-get "echo \"\$1 by=\${SUDO_USER:-} DEBIAN_FRONTEND=\${DEBIAN_FRONTEND:-}\" >>'$work/apt.log'"
stub cmake 'exit 0'

PATH="$work/bin:$PATH" TMPDIR=$work bash "$work/repo/scripts/setup.sh" >"$work/out" 2>&1 ||
    fail "setup.sh failed: $(cat "$work/out")"
grep -qx 'install by=tester DEBIAN_FRONTEND=noninteractive' "$work/apt.log" ||
    fail "apt-get install did not run through sudo with DEBIAN_FRONTEND=noninteractive: $(cat "$work/apt.log" 2>/dev/null)"
echo "apt-get saw: $(tr '\n' ';' <"$work/apt.log")"
