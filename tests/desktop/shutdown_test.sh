#!/bin/bash
# The real program under a window manager: an end by SIGTERM books a running session and writes both
# files, also while one of its boxes is open; the window opens at its stored place and writes it back.
# usage: shutdown_test.sh PATH-TO-ORVANTA [PATH-TO-X11_PROBE]   (the probe is looked for in the program's
# build folder when not given)
APP=${1:?usage: $0 PATH-TO-ORVANTA [PATH-TO-X11_PROBE]}
PROBE=${2:-$(dirname "$APP")/tests/x11_probe}
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
[ -x "$PROBE" ] || die "no x11_probe at $PROBE"
start_xvfb
start_wm

# start_case NAME: a data folder with two projects, the first selected; starts the program on it.
start_case() {
    DATA="$WORK/$1/orvanta"
    mkdir -p "$DATA"
    printf 'Report\r\n36000 100 3\r\nClient\r\n3600 1800 1\r\n' >"$DATA/ov.data"
    printf '[Hotkey]\r\nEnable=0\r\n[Main]\r\nTop=100\r\nLeft=150\r\nselected=0\r\n' >"$DATA/ovconf"
    XDG_DATA_HOME="$WORK/$1" "$APP" >"$WORK/$1.out" 2>"$WORK/$1.err" &
    APP_PID=$!
    remember "$APP_PID"
    wait_until 20 window_viewable Orvanta || fail "$1: the window never showed"
    WIN=$(window_id Orvanta)
}
press() { xdotool windowactivate --sync "$WIN" key --clearmodifiers "$@"; }
ended_in_order() { [ "$RC" = 0 ] && [ ! -s "$WORK/$1.err" ]; }
# The session's whole seconds are booked on the first project (beyond its stored 100): at least the whole
# seconds from the clock turning yellow to the signal, at most those from the key press to the end (the
# times in ms in running, signalled, pressed and ended).
booked_as_elapsed() {
    local booked least most
    booked=$(($(record_field 1 2 "$DATA/ov.data") - 100))
    least=$(((signalled - running) / 1000))
    most=$(((ended - pressed) / 1000))
    ((least <= booked && booked <= most)) && return 0
    echo "booked $booked s; from $least to $most s elapsed" >&2
    return 1
}

# A session, then SIGTERM: the seconds and the session are booked, the place written back.
start_case plain
check "the window opens at the stored Left and Top" [ "$(frame_place "$WIN")" = "150 100" ]
pressed=$(now_ms)
press ctrl+s
check "Ctrl+S starts a session: the clock turns yellow" wait_until 10 clock_running "$WIN"
running=$(now_ms)
sleep 2.3 # the session runs a while
signalled=$(now_ms)
end_with TERM "$APP_PID"
ended=$(now_ms)
check "SIGTERM during a session ends with code 0 and no error" ended_in_order plain
check "the running session's seconds are booked" booked_as_elapsed
check "the running session is counted" [ "$(record_field 1 3 "$DATA/ov.data")" = 4 ]
check "the other project is untouched" [ "$(sed -n 3,4p "$DATA/ov.data")" = "$(printf 'Client\r\n3600 1800 1\r')" ]
check "an end without moving writes the same place back" \
    grep -q "$(printf 'Top=100\r\nLeft=150\r\nselected=0\r')" "$DATA/ovconf"

# The new-project dialog open at the end: closed as cancelled, nothing added, the session booked.
start_case dialog
press ctrl+s
press ctrl+n
check "the new-project dialog opens" wait_until 10 window_viewable newProjectDlg
xdotool type --delay 20 "Never added"
# The title is in the field (the program has read the keys) when the signal comes.
check "the program has read the typed title" caught_up "$(window_id newProjectDlg)"
end_with TERM "$APP_PID"
check "SIGTERM with the dialog open ends with code 0" ended_in_order dialog
check "nothing is added" [ "$(grep -c Never "$DATA/ov.data")" = 0 ]
check "the session is booked" [ "$(record_field 1 3 "$DATA/ov.data")" = 4 ]
check "the settings are written" grep -q "DisplayFormOnLoad=1" "$DATA/ovconf"

# The delete confirmation open at the end: nothing deleted.
start_case confirm
press Delete
check "the delete confirmation opens" wait_until 10 window_viewable Confirm
end_with TERM "$APP_PID"
check "SIGTERM with the confirmation open ends with code 0" ended_in_order confirm
check "nothing is deleted" [ "$(grep -c Report "$DATA/ov.data")" = 1 ]
check "the settings are written after the confirmation" grep -q "Shifts=5" "$DATA/ovconf"

# SIGTERM as soon as main runs, long before the window or the handler exists: still an orderly end.
# (Only the dynamic loader's few milliseconds before main are out of the program's reach.)
DATA="$WORK/early/orvanta"
mkdir -p "$DATA"
printf 'Report\r\n36000 100 3\r\n' >"$DATA/ov.data"
XDG_DATA_HOME="$WORK/early" "$APP" >"$WORK/early.out" 2>"$WORK/early.err" &
APP_PID=$!
remember "$APP_PID"
deadline=$((SECONDS + 20))
until holds_sigterm "$APP_PID" || ((SECONDS >= deadline)); do :; done
check "the program holds SIGTERM from the start of main" holds_sigterm "$APP_PID"
end_with TERM "$APP_PID"
check "SIGTERM right at the start ends with code 0 and no error" ended_in_order early
check "SIGTERM right at the start keeps the table" \
    [ "$(cat "$DATA/ov.data")" = "$(printf 'Report\r\n36000 100 3\r\n')" ]
check "SIGTERM right at the start writes the settings" grep -q "DisplayFormOnLoad=1" "$DATA/ovconf"

finish
