#!/bin/bash
# Takes docs/screenshot.png (the main window during a running session), docs/tray.png (the tray menu
# open beside the window) and docs/history.png (the history window's totals of this week), under its own X server with a window manager and a tray.
# Run it through `./build.sh screenshot`, which installs what it needs.
# usage: docs/screenshot.sh PATH-TO-ORVANTA PATH-TO-X11_PROBE
APP=${1:?usage: $0 PATH-TO-ORVANTA PATH-TO-X11_PROBE}
PROBE=${2:?usage: $0 PATH-TO-ORVANTA PATH-TO-X11_PROBE}
OUT=$(realpath -m "$(dirname "$0")/screenshot.png")
TRAY_OUT=$(realpath -m "$(dirname "$0")/tray.png")
HISTORY_OUT=$(realpath -m "$(dirname "$0")/history.png")
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../tests/desktop/lib.sh"
start_xvfb 640x360
start_wm
start_tray bottom

mkdir -p "$WORK/data/orvanta"
printf 'Quarterly report\r\n36000 25200 6\r\nClient support\r\n7200 1830 2\r\nWebsite redesign\r\n0 12600 4\r\nTeam meeting\r\n3600 3600 3\r\n' \
    >"$WORK/data/orvanta/ov.data"
printf '[Hotkey]\r\nEnable=0\r\n[Main]\r\nTop=24\r\nLeft=40\r\nselected=1\r\n' >"$WORK/data/orvanta/ovconf"
printf '[History]\r\nWidth=600\r\nHeight=290\r\n' >"$WORK/data/orvanta/history.ini"
# A journal of today's morning: four sessions, an hour apart.
{
    printf 'written\tkind\tsession\tstart\tend\tseconds\tbefore\ttitle\n'
    day=$(date -u +%F) n=0
    for s in "Quarterly report 2700" "Client support 1500" "Website redesign 3300" "Quarterly report 1800"; do
        title=${s% *} seconds=${s##* } start=$(date -u -d "$day 07:00 +$n hours" +%s) n=$((n + 1))
        iso() { date -u -d "@$1" +%Y-%m-%dT%H:%M:%S; }
        printf '%sZ\tend\t%016x\t%s+00:00\t%s+00:00\t%d\t\t%s\n' "$(iso $((start + seconds)))" "$n" \
            "$(iso "$start")" "$(iso $((start + seconds)))" "$seconds" "$title"
    done
} >"$WORK/data/orvanta/journal-screenshot.tsv"
XDG_DATA_HOME="$WORK/data" LANG=en_GB.UTF-8 TZ=UTC "$APP" >"$WORK/app.log" 2>&1 &
PIDS+=($!)
wait_until 20 window_viewable Orvanta || die "the window never showed"
win=$(xdotool search --onlyvisible --name '^Orvanta$' | head -n1)
xdotool windowactivate --sync "$win" key ctrl+s
sleep 7.3 # let the clock run
eval "$(xwininfo -id "$win" | awk '/Absolute upper-left X/ {print "x=" $NF} /Absolute upper-left Y/ {print "y=" $NF}
    /Width:/ {print "w=" $NF} /Height:/ {print "h=" $NF}')"
# Widen the crop by the window manager's frame: left, right, top, bottom.
read -r fl fr ft fb < <(xprop -id "$win" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
x=$((x - ${fl:-0})) y=$((y - ${ft:-0})) w=$((w + ${fl:-0} + ${fr:-0})) h=$((h + ${ft:-0} + ${fb:-0}))
import -window root -crop "${w}x${h}+${x}+${y}" +repage "$OUT"
echo "wrote $OUT"

# The tray menu, open beside the window.
wait_until 10 has_tray_icon || die "no tray icon"
open_tray_menu "$(tray_icon)" || die "no tray menu"
xdotool mousemove_relative -- 0 40 # over the second item
sleep 0.5
import -window root "$TRAY_OUT"
echo "wrote $TRAY_OUT"

# The history window: today's totals.
xdotool key Escape
wait_until 10 tray_menu_closed
xdotool windowactivate --sync "$win" key ctrl+h
wait_until 10 window_viewable "Orvanta History" || die "the history window never showed"
hist=$(xdotool search --onlyvisible --name '^Orvanta History$' | head -n1)
xdotool windowmove --sync "$hist" 8 8 # clear of the tray at the bottom
xdotool mousemove --window "$hist" 105 51 click 1 # the Totals tab
sleep 0.5
import -window "$hist" "$HISTORY_OUT"
echo "wrote $HISTORY_OUT"
