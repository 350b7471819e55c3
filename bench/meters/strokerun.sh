#!/usr/bin/env bash
# strokerun.sh KAVENDA_EXE [DISPLAY_NUMBER] [STEPLOG]: frame times of a live whiteboard stroke on a
# board of 10,000 strokes, under a private Xvfb. The home is made once by the repository's
# bench/make_board_home.py (kept in $BOARD_HOME_CACHE, default /tmp/board-home-10000) and copied
# for each run; the note opens in the whiteboard mode, the pen tool is clicked, then
#   xdrag-steps X Y 3 1 200
# draws one stroke from the page's left part (600 px right, 200 down, a move every 20 ms) and the
# meter's line is printed ("first" p95 and max are the figures). STEPLOG keeps one line per move
# ("idx at_ms first_ms last_ms", at_ms on CLOCK_MONOTONIC) to match slow moves with a trace.
# Extra environment as measure-para: STROKE_PRELOAD, STROKE_ENV, STROKE_HOOK (APP_PID, XVFB_PID),
# STROKE_SHOT (a picture of the window after the stroke) and STROKE_XD_PREFIX (words put before
# xdrag's command, e.g. "chrt -f 10").
set -u
exe=${1:?usage: strokerun.sh KAVENDA_EXE [DISPLAY_NUMBER] [STEPLOG]}; dn=${2:-}; log=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
BOARD_APP_PREFIX="${STROKE_PRELOAD:+LD_PRELOAD=$STROKE_PRELOAD} ${STROKE_ENV:-}"
. "$here/board-start.sh"
cc -O2 -o "$w/xdrag" "$here/xdrag-steps.c" -lX11 -lXdamage -lXtst -lXfixes || exit 1
xdotool windowfocus $win
# The pen: the first tool of the drawing tool bar.
xdotool mousemove $((X + 633)) $((Y + 65)) click 1; sleep 1
xdotool mousemove $((X + 470)) $((Y + 250)); sleep 1
hook=
if [ -n "${STROKE_HOOK:-}" ]; then APP_PID=$p XVFB_PID=$xp bash -c "$STROKE_HOOK" & hook=$!; sleep 1; fi
XDRAG_LOG=${log:-$w/steps.txt} ${STROKE_XD_PREFIX:-} "$w/xdrag" $((X + 470)) $((Y + 250)) 3 1 200
[ -n "$hook" ] && wait $hook
# STROKE_SHOT=FILE.png: the window after the stroke.
[ -n "${STROKE_SHOT:-}" ] && { sleep 1; import -window $win "$STROKE_SHOT"; }
