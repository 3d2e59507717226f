#!/usr/bin/env bash
# The README's "Layout of the code" names every unit of the program, every
# shared test helper and every test folder, so that a new file shows up
# there as it is added.
#
#     readme-layout.sh SOURCE
set -euo pipefail
cd "$1"
layout=$(sed -n '/^## Layout of the code/,/^## /p' README.md)
[[ -n $layout ]] || { echo "FAIL: the README has no layout of the code" >&2; exit 1; }
missing=()
for f in src/core/* src/vcl/* tests/support/*; do
    name=${f##*/}
    [[ $name == *.sh ]] || name=${name%%.*}
    name=${name%_qt}                                    # the other systems' road of a unit
    [[ $name == CMakeLists ]] && continue
    [[ $name == ?*accessible && $f == src/vcl/* ]] && continue    # "*accessible"
    [[ $name == tst_* ]] && name=${name#tst_}           # a helper's own test
    grep -qw -- "$name" <<<"$layout" || missing+=("$f")
done
for d in tests/*/; do
    grep -qF -- "$d" <<<"$layout" || missing+=("$d")
done
if ((${#missing[@]})); then
    echo "FAIL: the README's layout of the code does not name: ${missing[*]}" >&2
    exit 1
fi
echo "the README's layout names every unit, helper and test folder"
