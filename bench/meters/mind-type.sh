#!/usr/bin/env bash
# Key -> repaint latency of a letter typed into the root topic of the 5,000-topic mind map.
#
#   mind-type.sh KAVENDA_EXE MODE [DISPLAY] [KEYS]
#     MODE  grows: 16 letters first, so that each measured letter widens the root and moves half
#                  the map (default 100 keys);
#           same:  no letters first, a letter moves nothing (default 200 keys).
#   env: MK_BENCH   bench_diagram_app used to write the home once (default: the main build's)
#        MK_DIR     work folder (default /tmp/mk); the home is MK_DIR/home-mind, copied per run
#        MK_ROOT_XY window-relative point of "Central Topic" (default 796 379 for the 1160x720
#                   window the app opens with on an empty config)
#        MK_CPUS    if set, the app runs pinned to these CPUs (taskset -c), e.g. 6,7
#        MK_PERF    if set, a command run with the UI thread id as $1 during the measured keys
#                   (e.g. 'perf record -g --call-graph dwarf -o /tmp/p.data -t $1')
# Prints the xlatency summary lines, the UI thread's CPU time per key and the machine load; the full log is in MK_DIR/last-*.log.
set -euo pipefail
exe=$1
mode=${2:-grows}
disp=${3:-:191}
keys=${4:-}
dir=${MK_DIR:-/tmp/mk}
meters=$(cd "$(dirname "$0")" && pwd)
latency=${KAVENDA_LATENCY_TOOLS:-$meters/../../../shared/tools/latency}
bench=${MK_BENCH:-$meters/../../build/bench/bench_diagram_app}
read -r rx ry <<<"${MK_ROOT_XY:-796 379}"
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$dir/bin"
if [ ! -x "$dir/bin/xlatency" ]; then
    cc -O2 -Wall -o "$dir/bin/xlatency" "$latency/xlatency.c" -lX11 -lXtst -lXdamage -lXfixes -lm
fi
if [ ! -f "$dir/home-mind/Documents/kavenda/db.json" ]; then
    KAVENDA_DIAGRAM_HOME="$dir/home-mind" KAVENDA_DIAGRAM_HOME_KIND=mind QT_QPA_PLATFORM=offscreen "$bench" >/dev/null 2>&1
fi
export DISPLAY=$disp
if ! xdpyinfo >/dev/null 2>&1 && ! xdotool getmouselocation >/dev/null 2>&1; then
    echo "no X server on $disp (start: Xvfb $disp -screen 0 1920x1080x24 -nolisten tcp &)" >&2
    exit 2
fi
run="$dir/run-$$"
rm -rf "$run"
cp -a "$dir/home-mind" "$run"
pin=()
[ -n "${MK_CPUS:-}" ] && pin=(taskset -c "$MK_CPUS")
HOME=$run XDG_CONFIG_HOME=$run/.config "${pin[@]}" "$exe" >"$run/app.log" 2>&1 &
app=$!
cleanup() { kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; cp "$run/app.log" "$dir/last-app.log" 2>/dev/null || true; rm -rf "$run"; }
trap cleanup EXIT
win=
for _ in $(seq 1 100); do
    win=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    sleep 0.2
done
[ -n "$win" ] || { echo "no window" >&2; exit 3; }
sleep 3 # the map's items come in slices after the first paint
xdotool mousemove --window "$win" "$rx" "$ry" click 1
sleep 1
if [ "$mode" = grows ]; then
    xdotool type --delay 80 mmmmmmmmmmmmmmmm
    keys=${keys:-100}
else
    keys=${keys:-200}
fi
sleep 2
xdotool mousemove 0 0 # no hover over the map while measuring
sleep 0.5
import -window root "$dir/last-$mode-before.png" 2>/dev/null || true
perfpid=
if [ -n "${MK_PERF:-}" ]; then
    tid=$app # the UI thread is the main thread
    bash -c "$MK_PERF" _ "$tid" >"$dir/last-perf.log" 2>&1 &
    perfpid=$!
    sleep 1
fi
load=$(cut -d' ' -f1-3 /proc/loadavg)
cpu0=$(cut -d' ' -f1 "/proc/$app/task/$app/schedstat")
"$dir/bin/xlatency" --window-id "$win" --keys "$keys" --backspace --warmup 10 --region all >"$dir/last-$mode.log" 2>&1 || true
if [ -n "$perfpid" ]; then
    kill -INT "$perfpid" 2>/dev/null || true
    wait "$perfpid" 2>/dev/null || true
fi
import -window root "$dir/last-$mode-after.png" 2>/dev/null || true
cpu1=$(cut -d' ' -f1 "/proc/$app/task/$app/schedstat")
timeouts=$(grep -c timeout "$dir/last-$mode.log" || true)
# UI thread CPU time per key (warm-up keys included), whatever the meter waited for.
cpu=$(awk -v a="$cpu0" -v b="$cpu1" -v n="$keys" 'BEGIN { printf "%.2f", (b - a) / 1e6 / (n + 10) }')
echo "$exe $mode keys=$keys timeouts=$timeouts load=[$load] ui-cpu-per-key=${cpu}ms"
grep -E '^(# )?(first|last)' "$dir/last-$mode.log" || tail -5 "$dir/last-$mode.log"
