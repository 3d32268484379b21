#!/bin/sh
# Frames per second of the screensaver's full-screen animation with 50 polygons, under a
# private Xvfb (1024 x 768). Runs the embedded script through dovek-run with one change: the
# loop stops after FRAMES frames (default 300) instead of at Esc, and the script prints how
# long they took. Not part of the tests: the figure depends on the machine.
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
runner=${RUNNER:-$root/build/bin/dovek-run}
frames=${FRAMES:-300}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -p "$work/share"
script=$work/demo_fps.dvk
# dovek-run finds the plug-in beside itself, as drawlet does.
sed -e "s/while {win active} {/set ::frame_start [timer]\n    while {< \$::calls [* \$max_items $frames]} {/" \
    -e 's/^animate$/animate\nset ms [- [timer] $frame_start]\nputs "$max_items polygons, '"$frames"' frames in $ms ms"/' \
    "$root/scripts/demo.dvk" > "$script"
grep -q 'frame_start' "$script" || { echo "the script's loop was not found" >&2; exit 1; }
cat > "$work/run.sh" <<EOS
#!/bin/sh
HOME="$work" XDG_DATA_HOME="$work/share" "$runner" "$script"
EOS
chmod +x "$work/run.sh"
for run in 1 2 3; do
    "$root/tests/gui/run-under-xvfb.sh" "$work/run.sh" | tr -d '\r' | tail -n 1 |
        awk -v f="$frames" '{ ms = $(NF-1); printf "run %s: %s, %.1f frames/s\n", r, $0, f * 1000 / ms }' r=$run
done
