#!/bin/bash
# Takes docs/screenshot.png (the main window during a running session) and docs/tray.png (the tray menu
# open beside the window), under its own X server with a window manager and a tray.
# Run it through `./build.sh screenshot`, which installs what it needs.
# usage: docs/screenshot.sh PATH-TO-ORVANTA PATH-TO-X11_PROBE
APP=${1:?usage: $0 PATH-TO-ORVANTA PATH-TO-X11_PROBE}
PROBE=${2:?usage: $0 PATH-TO-ORVANTA PATH-TO-X11_PROBE}
OUT=$(realpath -m "$(dirname "$0")/screenshot.png")
TRAY_OUT=$(realpath -m "$(dirname "$0")/tray.png")
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../tests/desktop/lib.sh"
start_xvfb 640x360
start_wm
start_tray bottom

mkdir -p "$WORK/data/orvanta"
printf 'Quarterly report\r\n36000 25200 6\r\nClient support\r\n7200 1830 2\r\nWebsite redesign\r\n0 12600 4\r\nTeam meeting\r\n3600 3600 3\r\n' \
    >"$WORK/data/orvanta/ov.data"
printf '[Hotkey]\r\nEnable=0\r\n[Main]\r\nTop=24\r\nLeft=40\r\nselected=1\r\n' >"$WORK/data/orvanta/ovconf"
XDG_DATA_HOME="$WORK/data" LANG=en_GB.UTF-8 "$APP" >"$WORK/app.log" 2>&1 &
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
