#!/usr/bin/env bash
# wheelrun.sh KAVENDA_EXE [DISPLAY_NUMBER]: wheel steps over the whiteboard of 10,000 strokes (the note
# opens in the whiteboard mode, default window), under a private Xvfb. The home is made once by
# bench/make_board_home.py (kept in $BOARD_HOME_CACHE, default /tmp/board-home-10000) and copied for
# each run; then `xwheel-steps` turns the wheel 160 times over the page (80 down, 80 up, 100 ms apart).
set -u
exe=${1:?usage: wheelrun.sh KAVENDA_EXE [DISPLAY_NUMBER]}; dn=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/board-start.sh"
cc -O2 -o "$w/xwheel" "$here/xwheel-steps.c" -lX11 -lXdamage -lXtst -lXfixes || exit 1
echo "load=$(cut -d' ' -f1 /proc/loadavg) $("$w/xwheel" $((X + 700)) $((Y + 400)) 160 100)"
