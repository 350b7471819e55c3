#!/usr/bin/env bash
# big-notes-rows.sh KAVENDA_EXE [DISPLAY_BASE] [ROWS]: the big-note and many-note rows, each in the
# running program under a private Xvfb (display DISPLAY_BASE, default 210, started anew for every
# row) on a generated data folder. ROWS: which rows, default "1 2 3 4 5 6 7". Prints one line per
# row (two for row 5) with the machine's load at its start; pictures and logs go to $ROWS_OUT
# (default a new /tmp/big-notes-rows.* folder, named on the first line).
#   1 open a 5 MB note (make-switch-home, 46,000 paragraphs): launch -> window's first paint, the
#     page painted as it stays (the start of its text lines), last paint (the page's floating round
#     buttons go about 3 s after the start); then whether the view still shows the note's start (the
#     page does not change when Ctrl+Home is pressed), and the stalls from the first paint on.
#   2 paste 1 MB of text (xclip; 9,943 lines) at the end of a 20-paragraph note, 3 s after a letter
#     typed and taken back: repaints and UI stalls after Ctrl+V (a picture 350 ms after it shows any
#     progress); whether the caret is in view once it settles (Ctrl+End, which puts the caret 300 px above
#     the view's bottom, moves the page by less than that);
#     Ctrl+Z once the paste is saved, and whether the note file settles on its text from before the
#     paste; then the paste again and Ctrl+Z as soon as the screen is quiet, the same check.
#   3 drop "Note 1002" on "All notes" in the tree of 10,000 notes, then "Change the sorting?" is
#     confirmed with Return: stalls after the confirm; whether the note heads the root list.
#   4 start-up: launch -> first and last paint with an empty home and with 10,000 notes (the empty
#     home's note list, whose "N sec" clock ticks, left out); stalls from the first paint until 3 s
#     after the last.
#   5 relation graph of the 3,000-note tree (bench/make_relation_home.py) at the default window and
#     at 1900x1040: repaints and stalls while it settles after its tab is clicked (for at most
#     RELATION_SETTLE_MS, default 15000), then 20 wheel steps, 100 hover
#     moves and a 100-step drag from the graph's middle (while it still moves, only the stalls are
#     figures of the input), and the click back on the text tab.
#   6 delete "Subtree root" (1,000 notes) in the folder of 10,000 (its menu, then Return on the
#     confirm): stalls after the confirm; whether its notes left the index.
#   7 Ctrl+End as measure-note does it (click at 3/4 width and half height, Ctrl+End), on 5,000 and on
#     50 paragraphs: key -> repaint p50/p99 (xlatency --keys 200 --backspace), and a word typed after
#     the keys must be stored right after paragraph 05000 (and 00050).
# Homes are made once and kept: SWITCH_HOME_CACHE (/tmp/switch-home-46000), NOTES_HOME_CACHE
# (/tmp/notes-home-10000, make-notes-home, about 340 MB), RELATION_HOME_CACHE (/tmp/relation-home-3000).
# Needs xvfb xdotool xclip imagemagick and libx11-dev libxtst-dev libxdamage-dev libxfixes-dev.
set -u
exe=$(realpath "${1:?usage: big-notes-rows.sh KAVENDA_EXE [DISPLAY_BASE] [ROWS]}"); dn=${2:-210}; rows=${3:-1 2 3 4 5 6 7}
here=$(cd "$(dirname "$0")" && pwd); repo=$(cd "$here/../.." && pwd)
lat=${KAVENDA_LATENCY_TOOLS:-$repo/../shared/tools/latency}
out=${ROWS_OUT:-$(mktemp -d /tmp/big-notes-rows.XXXXXX)}; mkdir -p "$out"
w=$(mktemp -d); app=; xp=; clip=; watch=
stop_app() { [ -n "$app" ] && { kill $app 2>/dev/null; for _ in $(seq 20); do kill -0 $app 2>/dev/null || break; sleep 0.1; done; kill -9 $app 2>/dev/null; }; app=; }
stop_x() { stop_app; [ -n "$clip" ] && kill $clip 2>/dev/null; clip=; [ -n "$watch" ] && kill $watch 2>/dev/null; watch=; [ -n "$xp" ] && kill $xp 2>/dev/null; xp=; sleep 0.3; }
trap 'exec 2>/dev/null; stop_x; rm -rf "$w"' EXIT

# ---- tools
b=$w/bin; mkdir -p "$b"
for t in xact xlaunch xhover-steps xwheel-steps xdrag-steps; do
    cc -O2 -o "$b/$t" "$here/$t.c" -lX11 -lXtst -lXdamage -lXfixes || exit 1
done
cc -O2 -o "$b/xlatency" "$lat/xlatency.c" -lX11 -lXtst -lXdamage -lXfixes -lm || exit 1
g++ -std=c++17 -O2 -shared -fPIC "$lat/stallmon.cpp" $(pkg-config --cflags --libs Qt6Core) -o "$b/stallmon.so" || exit 1

# ---- homes
switch_home=${SWITCH_HOME_CACHE:-/tmp/switch-home-46000}
notes_home=${NOTES_HOME_CACHE:-/tmp/notes-home-10000}
relation_home=${RELATION_HOME_CACHE:-/tmp/relation-home-3000}
need_home() { # CACHE MAKER...
    local cache=$1; shift
    [ -f "$cache/Documents/kavenda/db.json" ] && return 0
    rm -rf "$cache.part"; "$@" "$cache.part" >/dev/null && mv "$cache.part" "$cache"
}

# ---- helpers
load() { cut -d' ' -f1-3 /proc/loadavg | tr ' ' /; }
val() { sed -n "s/.*\<$1=\([^ ]*\).*/\1/p" <<<"$2" | head -n1; }
add() { python3 -c "import sys; print('%.6f' % (float(sys.argv[1]) + float(sys.argv[2]) / 1000))" "$1" "$2"; }
start_x() {
    stop_x
    [ -e /tmp/.X11-unix/X$dn ] && { echo "display :$dn is taken"; exit 1; }
    Xvfb :$dn -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 & xp=$!
    for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$dn ] && break; sleep 0.1; done
    export DISPLAY=:$dn; sleep 0.3
}
# launch HOME QUIET_MS [STALL_LOG]: starts the program on HOME (with stallmon when a log is named)
# and waits until the screen is quiet for QUIET_MS; sets L (xlaunch's line), app, t0, win, X Y
# WIDTH HEIGHT. The page area is the default window's (1160x720 at 379,179 on this screen); its
# strip that tells the page painted leaves out the bottom 62 px, where the page's round tool buttons
# float for a while after the start.
launch() {
    local home=$1 quiet=$2 log=${3:-} pre=()
    [ -n "$log" ] && { rm -f "$log"; pre=(LD_PRELOAD=$b/stallmon.so STALLMON_LOG=$log STALLMON_SAMPLE_MS=8); }
    L=$(XLAUNCH_KEEP=1 XLAUNCH_OUT=$out/app.log XLAUNCH_STRIP="80 0 70 600" "$b/xlaunch" "$quiet" 60000 813 222 710 662 \
        env "${pre[@]}" HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share "$exe" 2>/dev/null)
    app=$(val pid "$L"); t0=$(val t0 "$L")
    win=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | head -n1)
    [ -n "$win" ] || { echo "no window ($L)"; return 1; }
    eval "$(xdotool getwindowgeometry --shell "$win")"
}
fresh() { rm -rf "$w/home"; cp -a "$1" "$w/home"; }
note_file() { ls "$1"/Documents/kavenda/entity/*.json | head -n1; }
content() { python3 -c "import json,sys; sys.stdout.write(json.load(open(sys.argv[1]))['content'])" "$1"; }
# short LINE: a steps meter's line (xwheel-steps, xhover-steps, xdrag-steps) made short:
# "first p50/p90/max 2.6/9.6/11.1 last 67.9/166.8/283.5 over16=17 (20 of 20 repainted)".
short() {
    python3 - "$1" <<'PY'
import re, sys
s = sys.argv[1]; out = []
for part in ('first_ms', 'last_ms'):
    m = re.search(part + r'((?: (?:median|p\d+|max)=[\d.]+)+)', s)
    if m:
        kv = re.findall(r'(\w+)=([\d.]+)', m.group(1))
        out.append('%s %s %s' % (part[:-3], '/'.join('p50' if k == 'median' else k for k, _ in kv),
                                 '/'.join('%.1f' % float(v) for _, v in kv)))
o = re.search(r'over16=(\d+)', s); st = re.search(r'steps=(\d+) repainted=(\d+)', s)
if o: out.append('over16=' + o.group(1))
if st: out.append('(%s of %s repainted)' % (st.group(2), st.group(1)))
print(' '.join(out) if out else s)
PY
}
mono() { python3 -c 'import time; print("%.6f" % time.monotonic())'; }
png() { convert "$1" "$2" 2>/dev/null && rm -f "$1"; }
# wait_file FILE SECONDS PYTHON_TEST: waits until the test (on the note's content c) holds; prints
# the seconds taken or "no".
wait_file() {
    python3 - "$1" "$2" "$3" <<'PY'
import json, sys, time
f, limit, test = sys.argv[1], float(sys.argv[2]), sys.argv[3]; t = time.monotonic()
while time.monotonic() - t < limit:
    try:
        c = json.load(open(f))['content']
        if eval(test): print('%.2fs' % (time.monotonic() - t)); sys.exit(0)
    except (OSError, ValueError, KeyError): pass
    time.sleep(0.2)
print('no')
PY
}
# wait_db SECONDS PYTHON_TEST: the same on the index db.json (d) of $w/home.
wait_db() {
    python3 - "$w/home/Documents/kavenda/db.json" "$1" "$2" <<'PY'
import json, sys, time
f, limit, test = sys.argv[1], float(sys.argv[2]), sys.argv[3]; t = time.monotonic()
while time.monotonic() - t < limit:
    try:
        d = json.load(open(f))
        if eval(test): print('%.2fs' % (time.monotonic() - t)); sys.exit(0)
    except (OSError, ValueError, KeyError): pass
    time.sleep(0.2)
print('no')
PY
}
# settled_as_before FILE BEFORE_TEXT_FILE MARK: watches the note file until it has not changed for
# 3 s (at most 25 s); prints "yes" when its text is then BEFORE's, else what differs; and whether
# the text held MARK (the paste) on the way.
settled_as_before() {
    python3 - "$@" <<'PY'
import json, os, sys, time
f, before, mark = sys.argv[1], open(sys.argv[2]).read(), sys.argv[3]
t = time.monotonic(); changed = t; stamp = None; c = None; held = False; equal_at = None
while time.monotonic() - t < 25 and time.monotonic() - changed < 3:
    try:
        s = os.stat(f).st_mtime_ns
        if s != stamp:
            stamp, changed = s, time.monotonic(); c = json.load(open(f))['content']
            held = held or mark in c
            if c == before and equal_at is None: equal_at = time.monotonic() - t
    except (OSError, ValueError, KeyError): pass
    time.sleep(0.02)
c = c or ''
if c == before: r = 'yes (%d chars)' % len(c)
elif c.rstrip('\n') == before.rstrip('\n'):
    extra = (len(c) - len(c.rstrip('\n'))) - (len(before) - len(before.rstrip('\n')))
    r = 'no: %d chars, before %d: %+d empty paragraphs at the end' % (len(c), len(before), extra // 2)
else:
    r = 'no: %d chars, before %d, %s' % (len(c), len(before), 'with the paste' if mark in c else 'without the paste')
if equal_at is not None and c != before: r += ', as before at %.2fs only' % equal_at
print(r + (', the file held the paste on the way' if held and c == before else ''))
PY
}
echo "# $(basename "$exe") $exe; pictures and logs in $out"

row1() {
    need_home "$switch_home" "$here/make-switch-home" || return
    start_x; fresh "$switch_home"; local ld; ld=$(load)
    launch "$w/home" 3000 "$out/row1.stalls" || return
    local first painted last
    first=$(val first_ms "$L"); painted=$(val painted_ms "$L"); last=$(val last_ms "$L")
    local st; st=$("$here/stall-sum" "$out/row1.stalls" "$(add "$t0" "$first")" "$(add "$t0" "$((${last%.*} + 3000))")")
    # Does the view show the note's start? Ctrl+Home must not change the page (a caret is < 400 px).
    import -window root "$out/row1-view.png"
    xdotool mousemove $((X + 580)) $((Y + 300)) click 1; sleep 0.5
    import -window root "$w/a.png"; xdotool key ctrl+Home; sleep 1.5; import -window root "$w/b.png"
    convert "$w/a.png" -crop 700x640+818+230 +repage "$w/a.ppm"; convert "$w/b.png" -crop 700x640+818+230 +repage "$w/b.ppm"
    local diff; diff=$(compare -metric AE -fuzz 10% "$w/a.ppm" "$w/b.ppm" null: 2>&1 | cut -d' ' -f1)
    local at=no; [ "${diff%.*}" -lt 400 ] 2>/dev/null && at=yes
    echo "row1 open 5MB note: load $ld  window_first ${first}ms  page_painted ${painted}ms (+$(python3 -c "print('%.0f' % ($painted - $first))")ms after first paint)  last ${last}ms  view_at_start=$at (ctrl+Home changes ${diff}px)  stalls after first paint: $st  [$out/row1-view.png]"
    stop_x
}

row2() {
    start_x; rm -rf "$w/home"; local f; f=$("$here/make-note-home" "$w/home" 20 paste); local ld; ld=$(load)
    command -v xclip >/dev/null || { echo "row2 paste: no xclip (apt-get install xclip)"; return; }
    python3 - "$w/paste.txt" <<'PY'
import sys
W = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore".split()
lines, n, i = [], 0, 0
while n < 1 << 20:
    i += 1; l = "Pasted %05d %s." % (i, " ".join(W[(i + k) % len(W)] for k in range(14))); lines.append(l); n += len(l) + 1
open(sys.argv[1], 'w').write("\n".join(lines)); print(i, file=open(sys.argv[1] + '.last', 'w'))
PY
    local lastline; lastline=$(printf 'Pasted %05d' "$(cat "$w/paste.txt.last")")
    launch "$w/home" 2000 "$out/row2.stalls" || return
    xdotool mousemove $((X + 700)) $((Y + 170)) click 1; sleep 0.3; xdotool key ctrl+End; sleep 0.3
    # The note as the program writes it unchanged (it may end its text differently from the file made
    # here): a letter typed and taken back, then its save.
    # Every version of the note file, with its time (CLOCK_MONOTONIC), length and ending.
    python3 - "$f" > "$out/row2-file.log" <<'PY' &
import json, os, sys, time
f = sys.argv[1]; stamp = None; t = time.monotonic()
while time.monotonic() - t < 120:
    try:
        s = os.stat(f).st_mtime_ns
        if s != stamp:
            stamp = s; c = json.load(open(f))['content']
            print('%.3f %d %r' % (time.monotonic(), len(c), c[-16:]), flush=True)
    except (OSError, ValueError, KeyError): pass
    time.sleep(0.02)
PY
    watch=$!
    local m0; m0=$(stat -c %y "$f"); xdotool type x; xdotool key BackSpace
    for _ in $(seq 50); do [ "$(stat -c %y "$f")" != "$m0" ] && break; sleep 0.2; done; sleep 0.5
    content "$f" > "$w/before.txt"
    # A pause before the paste as a user makes one (3 s: a paste within about a second of the typing
    # has fared otherwise under Ctrl+Z).
    xclip -quiet -selection clipboard -i "$w/paste.txt" >/dev/null 2>&1 & clip=$!; sleep 3
    local p u
    p=$(XACT_SHOT="$w/p350.ppm" XACT_SHOT_MS=350 "$b/xact" 30000 1500 key ctrl+v); png "$w/p350.ppm" "$out/row2-paste-350ms.png"
    local pt0; pt0=$(val t0 "$p")
    local pst; pst=$("$here/stall-sum" "$out/row2.stalls" "$pt0" "$(add "$pt0" "$(val last_ms "$p")")")
    # Is the caret (at the end of the pasted text) in view once the paste settled? Ctrl+End keeps
    # the caret (already at the note's end) and puts it 300 px above the view's bottom: a caret in
    # view lay less than that away, so the page moves by less.
    import -window root "$w/a.png"; xdotool key ctrl+End; sleep 1; import -window root "$w/b.png"
    convert "$w/a.png" -crop 700x640+818+230 +repage "$w/a.ppm"; convert "$w/b.png" -crop 700x640+818+230 +repage "$w/b.ppm"
    local diff; diff=$(python3 "$here/view-shift" "$w/a.ppm" "$w/b.ppm")
    local oncaret=no; [ "$diff" != none ] && [ "${diff#-}" -lt 300 ] && oncaret=yes
    cp "$w/a.png" "$out/row2-pasted.png"
    # Ctrl+Z once the paste is saved: the file must end as before.
    local saved; saved=$(wait_file "$f" 20 "'$lastline' in c")
    u=$("$b/xact" 20000 1000 key ctrl+z); local ut0; ut0=$(val t0 "$u")
    local ust; ust=$("$here/stall-sum" "$out/row2.stalls" "$ut0" "$(add "$ut0" "$(val last_ms "$u")")")
    local back; back=$(settled_as_before "$f" "$w/before.txt" "$lastline")
    import -window root "$out/row2-undone.png"
    # The paste again at the note's end, and Ctrl+Z as soon as the screen is quiet for 300 ms (before
    # the paste's saves are done): the file must end as it was before this paste.
    content "$f" > "$w/before2.txt"; xdotool key ctrl+End; sleep 3
    local p2; p2=$("$b/xact" 30000 300 key ctrl+v); xdotool key ctrl+z
    local back2; back2=$(settled_as_before "$f" "$w/before2.txt" "$lastline")
    echo "row2 paste 1MB: load $ld  paste first $(val first_ms "$p")ms last $(val last_ms "$p")ms gap_max $(val gap_max_ms "$p")ms  stalls: $pst | caret in view after the paste: $oncaret (ctrl+End moves the view by ${diff} px) | ctrl+z once the paste is saved ($saved): first $(val first_ms "$u")ms last $(val last_ms "$u")ms stalls: $ust  file as before: $back | ctrl+z $(python3 -c "print('%.0f' % (float('$(val last_ms "$p2")') + 300))")ms after the paste: file as before: $back2  [$out/row2-paste-350ms.png, row2-file.log]"
    stop_x
}

row3() {
    need_home "$notes_home" "$here/make-notes-home" || return
    start_x; fresh "$notes_home"; local ld; ld=$(load)
    launch "$w/home" 3000 "$out/row3.stalls" || return
    # "Note 1002" (the fourth row of the tree) held 0.7 s, dragged onto "All notes".
    xdotool mousemove $((X + 71)) $((Y + 268)) mousedown 1; sleep 0.7
    for dy in 260 240 220 200 180 160 146 140 137; do xdotool mousemove $((X + 76)) $((Y + dy)); sleep 0.05; done
    sleep 0.3; xdotool mouseup 1; sleep 1
    import -window root "$out/row3-question.png"
    local r; r=$("$b/xact" 5000 500 key Return); local ct0; ct0=$(val t0 "$r")
    local moved; moved=$(wait_db 10 "d['foldList'][0] == '000003ea-0000-4000-8000-000000000000'")
    local st; st=$("$here/stall-sum" "$out/row3.stalls" "$ct0" "$(add "$ct0" 3000)")
    echo "row3 change sorting, 10000 notes: load $ld  confirm -> first $(val first_ms "$r")ms last $(val last_ms "$r")ms  stalls within 3 s: $st  note first in root list: $moved  [$out/row3-question.png]"
    stop_x
}

row4() {
    need_home "$notes_home" "$here/make-notes-home" || return
    local ld; ld=$(load) line=
    for kind in empty 10000; do
        start_x
        # A new home lists its first notes as "N sec" old, repainted every second for a minute: the
        # list pane's repaints do not count there.
        if [ $kind = empty ]; then rm -rf "$w/home"; mkdir -p "$w/home"; export XLAUNCH_IGNORE="579 221 232 678"
        else fresh "$notes_home"; unset XLAUNCH_IGNORE; fi
        launch "$w/home" 3000 "$out/row4-$kind.stalls" || return
        unset XLAUNCH_IGNORE
        local first last st
        first=$(val first_ms "$L"); last=$(val last_ms "$L")
        st=$("$here/stall-sum" "$out/row4-$kind.stalls" "$(add "$t0" "$first")" "$(add "$t0" "$((${last%.*} + 3000))")")
        [ $kind = 10000 ] && import -window root "$out/row4-10000.png"
        line+="  $kind: first ${first}ms last ${last}ms cpu $(val cpu_ms_at_last "$L")ms hwm $(val hwm_mib "$L")MiB stalls $st;"
        stop_x
    done
    echo "row4 start-up: load $ld $line"
}

row5() {
    need_home "$relation_home" python3 "$repo/bench/make_relation_home.py" || return
    local size settle=${RELATION_SETTLE_MS:-15000}
    for size in default 1900x1040; do
        start_x; fresh "$relation_home"; local ld; ld=$(load)
        launch "$w/home" 2000 "$out/row5-$size.stalls" || return
        if [ $size != default ]; then
            xdotool windowmove "$win" 10 20 windowsize "$win" 1900 1040; sleep 2
            eval "$(xdotool getwindowgeometry --shell "$win")"
        fi
        # The mode tabs sit at the right of the editor pane's bar: text at W-338, relation at W-197.
        local s r t cx=$((X + 432 + (WIDTH - 432) / 2)) cy=$((Y + 45 + (HEIGHT - 45) / 2)) a b2
        local sl=$out/row5-$size.stalls
        s=$("$b/xact" "$settle" 1000 click $((X + WIDTH - 197)) $((Y + 21))); a=$(val t0 "$s")
        local settled=yes; python3 -c "import sys; sys.exit(float('$(val last_ms "$s")') < $settle - 1000)" && settled="no (still repainting at ${settle}ms)"
        local sst; sst=$("$here/stall-sum" "$sl" "$a" "$(add "$a" "$(val last_ms "$s")")")
        import -window root "$out/row5-$size-settled.png"
        a=$(mono); local wh; wh=$("$b/xwheel-steps" $cx $cy 20 100); b2=$(mono)
        local wst; wst=$("$here/stall-sum" "$sl" "$a" "$b2")
        sleep 1; a=$(mono); local hv; hv=$("$b/xhover-steps" $((cx - 200)) $((cy - 100)) 4 2 100 20); b2=$(mono)
        local hst; hst=$("$here/stall-sum" "$sl" "$a" "$b2")
        sleep 1; a=$(mono); local dr; dr=$("$b/xdrag-steps" $cx $cy 3 1 100); b2=$(mono)
        local dst; dst=$("$here/stall-sum" "$sl" "$a" "$b2")
        sleep 2; xdotool mousemove $((X + WIDTH - 338)) $((Y + 21)); sleep 0.3
        t=$("$b/xact" 5000 500 click $((X + WIDTH - 338)) $((Y + 21))); a=$(val t0 "$t")
        local tst; tst=$("$here/stall-sum" "$sl" "$a" "$(add "$a" "$(val last_ms "$t")")")
        import -window root "$out/row5-$size-text.png"
        echo "row5 relation graph $size (${WIDTH}x${HEIGHT}): load $ld  settle: first $(val first_ms "$s")ms last $(val last_ms "$s")ms settled $settled, frames $(val damages "$s") gap_max $(val gap_max_ms "$s")ms, $sst | wheel: $(short "$wh") $wst | hover: $(short "$hv") $hst | drag: $(short "$dr") $dst | text tab: first $(val first_ms "$t")ms last $(val last_ms "$t")ms $tst"
        stop_x
    done
}

row6() {
    need_home "$notes_home" "$here/make-notes-home" || return
    start_x; fresh "$notes_home"; local ld; ld=$(load)
    launch "$w/home" 3000 "$out/row6.stalls" || return
    # The menu of "Subtree root" (the tree's first note), its first item "Delete", then the confirm.
    xdotool mousemove $((X + 68)) $((Y + 172)) click 3; sleep 0.8; xdotool key Down Return; sleep 1
    import -window root "$out/row6-question.png"
    local r; r=$("$b/xact" 15000 1000 key Return); local ct0; ct0=$(val t0 "$r")
    local gone; gone=$(wait_db 20 "'00000000-0000-4000-8000-000000000000' not in d['foldList'] and '000003e7-0000-4000-8000-000000000000' not in d['allNoteList']")
    local st; st=$("$here/stall-sum" "$out/row6.stalls" "$ct0" "$(add "$ct0" "$(( $(val last_ms "$r" | cut -d. -f1) + 1000 ))")")
    import -window root "$out/row6-after.png"
    echo "row6 delete 1000-note subtree of 10000: load $ld  confirm -> first $(val first_ms "$r")ms last $(val last_ms "$r")ms gap_max $(val gap_max_ms "$r")ms  stalls: $st  subtree gone from the index: $gone"
    stop_x
}

row7() {
    local n line= ld p99_5000= p99_50=; ld=$(load)
    for n in 5000 50; do
        start_x; rm -rf "$w/home"; local f; f=$("$here/make-note-home" "$w/home" $n)
        launch "$w/home" 2000 || return
        # As measure-note: a click at 3/4 of the width and half the height, Ctrl+End, 1 s.
        xdotool windowfocus "$win"
        xdotool mousemove $((X + WIDTH * 3 / 4)) $((Y + HEIGHT / 2)) click 1 key ctrl+End; sleep 1
        import -window root "$out/row7-end-$n.png"
        local xl; xl=$("$b/xlatency" --window-id "$win" --keys 200 --backspace --warmup 10 2>&1 | grep -E '^first ' | tail -n1)
        xdotool type --delay 30 zqxend
        local tail; tail=$(printf 'Paragraph %05d ' $n)
        local at; at=$(wait_file "$f" 20 "'zqxend' in c and c.index('zqxend') > c.index('$tail') and '\n' not in c[c.index('$tail'):c.index('zqxend')]")
        eval "p99_$n=$(val p99 "$xl")"
        line+="  $n paragraphs: key->repaint p50 $(val p50 "$xl") p99 $(val p99 "$xl") max $(val max "$xl") ms (n=$(val n "$xl") miss=$(val miss "$xl")), word stored after paragraph $n: $at;"
        stop_x
    done
    local le; le=$(python3 -c "print('yes' if float('${p99_5000:-inf}') <= float('${p99_50:-0}') else 'no')" 2>/dev/null)
    echo "row7 ctrl+End: load $ld $line  p99 at 5000 <= p99 at 50: ${le:-?}  [$out/row7-end-5000.png]"
}

for r in $rows; do "row$r"; done
