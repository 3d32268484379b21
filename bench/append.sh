#!/bin/sh
# Times the string builder: COUNT appends (default 200000) of ten characters to one
# variable, then `string length`, in dovek-run and in tclsh, side by side in one run. Each
# is timed with a while loop counting in a variable at the top level (the same script in
# both languages), then dovek-run with `loop` and tclsh inside a procedure (each one's
# cheapest counted loop).
# Not part of the tests: timings depend on the machine.
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
runner=${RUNNER:-$root/build/bin/dovek-run}
count=${COUNT:-200000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

sed -e "s/@COUNT@/$count/" -e "s/@LOOP@/set i 0\nwhile {< \$i $count} {\n    append s abcdefghij\n    incr i\n}/" \
    "$here/append.dvk" > "$work/while.dvk"
sed -e "s/@COUNT@/$count/" -e "s/@LOOP@/loop $count {append s abcdefghij}/" \
    "$here/append.dvk" > "$work/loop.dvk"
echo "$count appends; lengths: dovek $("$runner" "$work/while.dvk") $("$runner" "$work/loop.dvk")," \
    "tclsh $(tclsh "$here/append.tcl" "$count") $(tclsh "$here/append.tcl" "$count" proc)"

# The four commands run in turns, RUNS times each (default 9), so that the load of a shared
# machine falls on all of them alike; each gets its best and its median wall time.
runs=${RUNS:-9}
wall() {
    start=$(date +%s%N)
    "$@" > /dev/null
    end=$(date +%s%N)
    echo $(( (end - start) / 1000 ))  # microseconds
}
: > "$work/dw"; : > "$work/tw"; : > "$work/dl"; : > "$work/tp"
run=0
while [ "$run" -lt "$runs" ]; do
    wall "$runner" "$work/while.dvk" >> "$work/dw"
    wall tclsh "$here/append.tcl" "$count" >> "$work/tw"
    wall "$runner" "$work/loop.dvk" >> "$work/dl"
    wall tclsh "$here/append.tcl" "$count" proc >> "$work/tp"
    run=$((run + 1))
done
best() { sort -n "$1" | head -n 1; }
median() { sort -n "$1" | sed -n "$(( (runs + 1) / 2 ))p"; }
seconds() { echo "scale=4; $1 / 1000000" | bc; }
ratio() { echo "scale=2; $1 / $2" | bc; }
report() {  # label, dovek file, tclsh file
    db=$(best "$2"); tb=$(best "$3"); dm=$(median "$2"); tm=$(median "$3")
    echo "$1 best: dovek-run $(seconds "$db") s  tclsh $(seconds "$tb") s  ratio $(ratio "$db" "$tb");" \
         "median: $(seconds "$dm") s  $(seconds "$tm") s  ratio $(ratio "$dm" "$tm")"
}
report "while loop:   " "$work/dw" "$work/tw"
report "cheapest loop:" "$work/dl" "$work/tp"
