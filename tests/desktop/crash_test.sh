#!/bin/bash
# A running session survives what an orderly end never sees: 70 s into a session the program is killed
# (SIGKILL), and another one loses its X server; each data file holds at least 60 s of the session and
# the session itself. The two run side by side, each on an X server of its own.
# usage: crash_test.sh PATH-TO-ORVANTA [PATH-TO-X11_PROBE]   (the probe is looked for in the program's
# build folder when not given)
APP=${1:?usage: $0 PATH-TO-ORVANTA [PATH-TO-X11_PROBE]}
PROBE=${2:-$(dirname "$APP")/tests/x11_probe}
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
[ -x "$PROBE" ] || die "no x11_probe at $PROBE"

# begin NAME: an X server and the program on it with a session running on the first project.
begin() {
    start_xvfb
    eval "X_$1=${PIDS[-1]} DISPLAY_$1=$DISPLAY"
    mkdir -p "$WORK/$1/orvanta"
    printf 'Report\r\n36000 100 3\r\nClient\r\n3600 1800 1\r\n' >"$WORK/$1/orvanta/ov.data"
    printf '[Hotkey]\r\nEnable=0\r\n[Main]\r\nselected=0\r\n' >"$WORK/$1/orvanta/ovconf"
    XDG_DATA_HOME="$WORK/$1" "$APP" >"$WORK/$1.out" 2>"$WORK/$1.err" &
    eval "APP_$1=$!"
    remember $!
    wait_until 20 visible || fail "$1: the window never showed"
    local win
    win=$(main_window)
    xdotool windowfocus --sync "$win" key ctrl+s
    wait_until 10 clock_running "$win" || fail "$1: the session never started"
}
no_box() { ! box_shown; }
begin killed
begin xgone
sleep 70 # each session runs 70 s at least, ten more than the minute after which a running one is saved

kill -KILL "$APP_killed"
wait "$APP_killed" 2>/dev/null
kill -KILL "$X_xgone"
timeout 20 tail --pid="$APP_xgone" -f /dev/null || kill -KILL "$APP_xgone"
wait "$APP_xgone" 2>/dev/null

for who in killed xgone; do
    data="$WORK/$who/orvanta/ov.data"
    check "$who: at least 60 s of the session are booked" [ "$(record_field 1 2 "$data")" -ge 160 ]
    check "$who: the session is counted" [ "$(record_field 1 3 "$data")" = 4 ]
    check "$who: the other project is as it was" [ "$(sed -n 3,4p "$data")" = "$(printf 'Client\r\n3600 1800 1\r')" ]
done

# The next start reads it without complaint and shows the project as booked.
export DISPLAY=$DISPLAY_killed
XDG_DATA_HOME="$WORK/killed" "$APP" >"$WORK/again.out" 2>"$WORK/again.err" &
again=$!
remember $again
wait_until 20 handles_sigterm "$again"
check "the next start shows its window" wait_until 20 visible
check "and no error box" no_box
before=$(record_field 1 2 "$WORK/killed/orvanta/ov.data")
end_with TERM "$again"
check "it ends in order" [ "$RC" = 0 ]
check "it leaves the booked seconds" [ "$(record_field 1 2 "$WORK/killed/orvanta/ov.data")" = "$before" ]
finish
