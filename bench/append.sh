#!/bin/sh
# Times the string builder: COUNT appends (default 200000) of ten characters to one
# variable, then `string length`, in dovek-run and in tclsh, side by side in one run. Each
# is timed with a while loop counting in a variable at the top level (the same script in
# both languages), then dovek-run with `loop` and tclsh inside a procedure (each one's
# cheapest counted loop). Best of three runs each.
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

# Wall time of the best of three runs of a command, in seconds.
best_of_three() {
    best=""
    for run in 1 2 3; do
        start=$(date +%s.%N)
        "$@" > /dev/null
        end=$(date +%s.%N)
        t=$(echo "$end - $start" | bc)
        if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
    done
    echo "$best"
}

dw=$(best_of_three "$runner" "$work/while.dvk")
tw=$(best_of_three tclsh "$here/append.tcl" "$count")
dl=$(best_of_three "$runner" "$work/loop.dvk")
tp=$(best_of_three tclsh "$here/append.tcl" "$count" proc)
echo "while loop:    dovek-run $dw s   tclsh $tw s   ratio $(echo "scale=2; $dw / $tw" | bc)"
echo "cheapest loop: dovek-run $dl s   tclsh $tp s   ratio $(echo "scale=2; $dl / $tp" | bc)"
