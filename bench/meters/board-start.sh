# Sourced by the whiteboard meters: copies the 10,000-stroke home (made once by
# bench/make_board_home.py into $BOARD_HOME_CACHE, default /tmp/board-home-10000), starts a private
# Xvfb on display $dn (a free one when empty) and the program $exe on it, with $BOARD_APP_PREFIX
# words before it (env settings); sets w, home, xp (Xvfb), p (the program), win and X, Y (its place).
repo=${KAVENDA_REPO:-$(cd "$here/../.." && pwd)}
cache=${BOARD_HOME_CACHE:-/tmp/board-home-10000}
w=$(mktemp -d); pids=(); trap 'exec 2>/dev/null; for p in "${pids[@]}"; do kill $p; done; sleep 0.5; rm -rf "$w"' EXIT
[ -d "$cache" ] || python3 "$repo/bench/make_board_home.py" "$cache" 10000 PAINT || exit 1
cp -r "$cache" "$w/home"; home=$w/home
if [ -z "$dn" ]; then dn=90; while [ -e /tmp/.X11-unix/X$dn ]; do dn=$((dn+1)); done; fi
Xvfb :$dn -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 & xp=$!; pids+=($xp); sleep 1; export DISPLAY=:$dn
env ${BOARD_APP_PREFIX:-} HOME=$home XDG_CONFIG_HOME=$home/.config "$exe" >/dev/null 2>&1 & p=$!; pids+=($p); sleep 12
win=$(xdotool search --onlyvisible --pid $p 2>/dev/null | head -n1)
[ -n "$win" ] || { echo "no window"; exit 1; }
eval "$(xdotool getwindowgeometry --shell $win)"
