#!/bin/sh
# Times array element writes and reads in dovek-run and, in the same run, the same script in
# tclsh (when installed) for comparison. COUNT sets the number of elements (default 200000).
# Not part of the tests: timings depend on the machine.
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
runner=${RUNNER:-$root/build/bin/dovek-run}
count=${COUNT:-200000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

sed "s/@COUNT@/$count/g" "$here/arrays.dvk" > "$work/arrays.dvk"
sed "s/@COUNT@/$count/g" "$here/arrays.tcl" > "$work/arrays.tcl"
echo "arrays: $count element writes and reads"

# One timing of a command, in seconds of wall time.
wall() {
    start=$(date +%s.%N)
    "$@" > "$work/out" || { echo "failed: $*" >&2; exit 1; }
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}

for run in 1 2 3; do
    d=$(wall "$runner" "$work/arrays.dvk")
    line="run $run: dovek-run ${d} s ($(cat "$work/out"))"
    if command -v tclsh >/dev/null 2>&1; then
        t=$(wall tclsh "$work/arrays.tcl")
        line="$line, tclsh ${t} s, ratio $(echo "scale=2; $d / $t" | bc)"
    fi
    echo "$line"
done
