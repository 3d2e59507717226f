#!/usr/bin/env bash
# docs/layout.md names every unit of the program, every shared test helper
# and every test folder, so that a new file shows up there as it is added;
# the README's short layout names every source folder.
#
#     readme-layout.sh SOURCE
set -euo pipefail
cd "$1"
layout=$(cat docs/layout.md)
short=$(sed -n '/^## Layout of the code/,/^## /p' README.md)
[[ -n $short ]] || { echo "FAIL: the README has no layout of the code" >&2; exit 1; }
missing=()
for d in src/*/; do
    grep -qF -- "$d" <<<"$short" || missing+=("$d (README)")
done
for f in src/core/* src/files/* src/files/posix/* src/files/qt/* src/vcl/* src/vcl/accessible/* tests/support/*; do
    [[ -d $f ]] && continue
    name=${f##*/}
    [[ $name == *.sh ]] || name=${name%%.*}
    [[ $name == CMakeLists ]] && continue
    [[ $name == ?*accessible && $f == src/vcl/accessible/* ]] && continue    # "*accessible"
    [[ $name == tst_* ]] && name=${name#tst_}           # a helper's own test
    grep -qw -- "$name" <<<"$layout" || missing+=("$f")
done
for d in tests/*/; do
    grep -qF -- "$d" <<<"$layout" || missing+=("$d")
done
if ((${#missing[@]})); then
    echo "FAIL: the layout of the code does not name: ${missing[*]}" >&2
    exit 1
fi
echo "the layout names every unit, helper and test folder"
