#!/usr/bin/env bash
# Runs two builds' benchmarks in turn and prints each figure's median for
# both and the new/old ratio, so that a change is measured against the build
# before it on the same machine at the same time.
#
#     scripts/compare-bench.sh [-n PAIRS] [-k] OLD NEW [BENCH OPTIONS...]
#
# OLD and NEW are bench executables or build folders (their
# bench/quorvel_bench). Each pair runs both, the order swapped from one pair
# to the next so that neither gains from going second. BENCH OPTIONS (say
# --loads) go to both; a bench that does not know them runs whole. -k keeps
# every run's output in a folder and says where.
set -euo pipefail

pairs=5
keep=false
while getopts "n:k" opt; do
    case $opt in
        n) pairs=$OPTARG ;;
        k) keep=true ;;
        *) echo "usage: $0 [-n PAIRS] [-k] OLD NEW [BENCH OPTIONS...]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
if (($# < 2)); then
    echo "usage: $0 [-n PAIRS] [-k] OLD NEW [BENCH OPTIONS...]" >&2
    exit 2
fi

bench() {
    if [[ -d $1 ]]; then echo "$1/bench/quorvel_bench"; else echo "$1"; fi
}
old=$(bench "$1")
new=$(bench "$2")
shift 2
for b in "$old" "$new"; do
    [[ -x $b ]] || { echo "$0: no bench executable at $b" >&2; exit 2; }
done

out=$(mktemp -d)
$keep || trap 'rm -rf "$out"' EXIT

# One run; a bench that refuses the options is run without them.
run() {
    local side=$1 exe=$2 file=$3
    shift 3
    if ! "$exe" "$@" >"$file" 2>"$file.err"; then
        if grep -q "unknown option" "$file.err" && (($# > 0)); then
            "$exe" >"$file" 2>"$file.err" || { cat "$file.err" >&2; exit 1; }
        else
            cat "$file.err" >&2
            exit 1
        fi
    fi
    # name: value lines, as "side name value".
    awk -v side="$side" '/^[a-z0-9_]+: [-0-9.]+$/ { sub(":", "", $1); print side, $1, $2 }' "$file" >>"$out/figures"
}

for ((i = 1; i <= pairs; ++i)); do
    echo "pair $i of $pairs" >&2
    if ((i % 2)); then
        run old "$old" "$out/old-$i.txt" "$@"
        run new "$new" "$out/new-$i.txt" "$@"
    else
        run new "$new" "$out/new-$i.txt" "$@"
        run old "$old" "$out/old-$i.txt" "$@"
    fi
done

# The median and the range of each figure on each side, in the order the
# new bench prints them.
sort -k1,1 -k2,2 -k3,3g "$out/figures" | awk '
    function flush() {
        if (n == 0) return
        m = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        print key, m, v[1], v[n]
        n = 0
    }
    { k = $1 " " $2; if (k != key) { flush(); key = k } v[++n] = $3 }
    END { flush() }' >"$out/medians"
awk -v pairs="$pairs" '
    FNR == NR { s[$1 " " $2] = $3; lo[$1 " " $2] = $4; hi[$1 " " $2] = $5; next }
    /^[a-z0-9_]+: / { sub(":", "", $1); if (!($1 in seen)) { seen[$1] = 1; order[++count] = $1 } }
    END {
        printf "%-52s %10s %10s %7s   %-19s %-19s\n", "figure (medians of " pairs " pairs)", "old", "new", "new/old",
               "old range", "new range"
        for (i = 1; i <= count; ++i) {
            name = order[i]; o = "old " name; n = "new " name
            if (!(n in s)) continue
            ratio = (o in s) && s[o] != 0 ? sprintf("%.2f", s[n] / s[o]) : "-"
            printf "%-52s %10s %10s %7s   %-19s %-19s\n", name, (o in s) ? s[o] : "-", s[n], ratio,
                   (o in s) ? lo[o] "-" hi[o] : "", lo[n] "-" hi[n]
        }
    }' "$out/medians" "$out/new-1.txt"
$keep && echo "outputs in $out" >&2
exit 0
