#!/usr/bin/env bash
# wheelrun.sh KAVENDA_EXE [DISPLAY_NUMBER]: wheel steps over the whiteboard of 10,000 strokes (the note
# opens in the whiteboard mode, default window), under a private Xvfb. The home is made once by
# bench/make_board_home.py (kept in $BOARD_HOME_CACHE, default /tmp/board-home-10000) and copied for
# each run; then `xwheel-steps` turns the wheel 160 times over the page (80 down, 80 up, 100 ms apart).
set -u
exe=${1:?usage: wheelrun.sh KAVENDA_EXE [DISPLAY_NUMBER]}; dn=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
repo=${KAVENDA_REPO:-$(cd "$here/../.." && pwd)}
cache=${BOARD_HOME_CACHE:-/tmp/board-home-10000}
w=$(mktemp -d); pids=(); trap 'exec 2>/dev/null; for p in "${pids[@]}"; do kill $p; done; sleep 0.5; rm -rf "$w"' EXIT
cc -O2 -o "$w/xwheel" "$here/xwheel-steps.c" -lX11 -lXdamage -lXtst -lXfixes || exit 1
[ -d "$cache" ] || python3 "$repo/bench/make_board_home.py" "$cache" 10000 PAINT || exit 1
cp -r "$cache" "$w/home"; home=$w/home
if [ -z "$dn" ]; then dn=90; while [ -e /tmp/.X11-unix/X$dn ]; do dn=$((dn+1)); done; fi
Xvfb :$dn -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!); sleep 1; export DISPLAY=:$dn
HOME=$home XDG_CONFIG_HOME=$home/.config "$exe" >/dev/null 2>&1 & p=$!; pids+=($p); sleep 12
win=$(xdotool search --onlyvisible --pid $p 2>/dev/null | head -n1)
[ -n "$win" ] || { echo "no window"; exit 1; }
eval "$(xdotool getwindowgeometry --shell $win)"
echo "load=$(cut -d' ' -f1 /proc/loadavg) $("$w/xwheel" $((X + 700)) $((Y + 400)) 160 100)"
