#!/bin/bash
# Time away from the desk with the real program on X servers of the test's own: the idle time is the X
# server's (its screen-saver extension), set to one minute in ovconf. For each answer of the box that
# asks about the time away, a session runs, no input comes for a little over a minute, then a mouse
# move brings the user back: the box must come at once with the span and the project in its text, and
# the answer must show in ov.data and in the journal. Keep the time is chosen with Esc (and once with
# the window manager's Close), Remove it and go on with Tab and space, Remove it and stop by a click on
# the button; after Remove it and go on a second absence is asked about on its own. The program's end
# while the box is open keeps the time, and a session stopped before the minute asks nothing.
# Each case needs a minute of waiting, so each runs at once in a subshell of its own, with its own X
# server, session bus and data folder; their reports are printed one after the other at the end.
# The box's text, its buttons, their places and which of them has the focus are read with a11y.py over
# the accessibility interface (AT-SPI) that the program's toolkit offers on the case's session bus, where
# a11y.py also stands in for the desktop's accessibility bus service.
# usage: idle_test.sh PATH-TO-ORVANTA PATH-TO-X11_PROBE
APP=${1:?usage: $0 PATH-TO-ORVANTA PATH-TO-X11_PROBE}
# shellcheck disable=SC2034 # PROBE is read by lib.sh
PROBE=${2:?usage: $0 PATH-TO-ORVANTA PATH-TO-X11_PROBE}
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh source-path=SCRIPTDIR
source "$HERE/lib.sh"
# A zone 5 h 45 min off UTC: the box and the journal must show local time, not UTC.
export TZ=Asia/Kathmandu LC_ALL=C.UTF-8 LANG=C.UTF-8
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS

PY=/usr/bin/python3 # with Debian's python3-dbus and python3-gi (python3-dbusmock brings both)
"$PY" -c 'import dbus, dbus.mainloop.glib, gi.repository.GLib' 2>/dev/null ||
    die "$PY lacks python3-dbus or python3-gi (Debian's python3-dbusmock brings both)"
# The accessibility helper: it stands in for the desktop's accessibility bus service, and reads the box
# that asks about time away (its text, its buttons, their places and focus).
A11Y_PY="$HERE/a11y.py"

# --- Helpers of one case, each in its own subshell ---

# The case's X server, window manager and tray, a session bus of its own that also carries the toolkit's
# accessibility interface, and the program with the idle time set to one minute.
setup() {
    start_xvfb
    start_wm
    start_tray
    dbus-daemon --session --fork --print-pid --print-address >"$WORK/bus" || die "$CASE: no session bus"
    { read -r DBUS_SESSION_BUS_ADDRESS && read -r BUS_PID; } <"$WORK/bus"
    remember "$BUS_PID"
    export DBUS_SESSION_BUS_ADDRESS
    # The toolkit offers its widgets on the session bus itself.
    "$PY" "$A11Y_PY" serve "$DBUS_SESSION_BUS_ADDRESS" >"$WORK/a11y.log" 2>&1 &
    remember $!
    wait_until 10 a11y_served || die "$CASE: the accessibility bus service did not start"
    start_app "$CASE" '[Hotkey]\r\nEnable=0\r\n[Main]\r\nDisplayFormOnLoad=0\r\nselected=0\r\n[Idle]\r\nEnable=1\r\nMinutes=1\r\n'
    export XDG_DATA_HOME="$WORK/$CASE" # for the commands
    wait_until 20 has_tray_icon || fail "$CASE: the program never showed its tray icon"
}
a11y_served() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
        string:org.a11y.Bus 2>/dev/null | grep -q true
}

# ov ARGS...: a command of the program; sets RC, and AT to the middle of its run (ms).
ov() {
    local before
    before=$(now_ms)
    "$APP" "$@" >"$WORK/ov.out" 2>"$WORK/ov.err"
    RC=$?
    AT=$(((before + $(now_ms)) / 2))
    [ "$RC" = 0 ] || { echo "orvanta $* -> $RC" && cat "$WORK/ov.out" "$WORK/ov.err"; } >&2
}
status_running() { "$APP" status --format json 2>/dev/null | grep -q '"running":true'; }
status_idle() { "$APP" status --format json 2>/dev/null | grep -q '"running":false'; }

# A mouse move, each to a new place (a move to where the pointer is could be no event at all); sets
# INPUT to the moment of the move (ms).
MOVES=0
nudge() {
    MOVES=$((MOVES + 1))
    xdotool mousemove $((120 + MOVES * 97 % 700)) $((80 + MOVES * 61 % 500))
    INPUT=$(now_ms)
}
# Sleeps until the moment $1 (ms), in short naps so that an end of the test is heard.
sleep_until() {
    while (($(now_ms) < $1)); do sleep 0.2; done
}

# The box as the accessibility interface shows it: TEXT, and for each button its place and focus.
read_box() {
    local kind name x y focused
    TEXT=''
    BUTTONS=()
    unset -v PLACE FOCUS
    declare -gA PLACE=() FOCUS=()
    "$PY" "$A11Y_PY" away "$DBUS_SESSION_BUS_ADDRESS" >"$WORK/box" 2>"$WORK/box.err" || return 1
    while IFS=$'\t' read -r kind name x y focused; do
        case $kind in
        text) TEXT=$name ;;
        button)
            BUTTONS+=("$name")
            PLACE[$name]="$x $y"
            FOCUS[$name]=$focused
            ;;
        esac
    done <"$WORK/box"
    [ -n "$TEXT" ]
}
focus_on() { read_box && [ "${FOCUS[$1]:-0}" = 1 ]; }
# The button that has the focus.
focused() {
    local name
    for name in "${BUTTONS[@]}"; do [ "${FOCUS[$name]}" = 1 ] && echo "$name"; done
}
focus_moved() { read_box && [ "$(focused)" != "$1" ]; }
# tab_to BUTTON: Tab until BUTTON has the focus, once round the buttons at most.
tab_to() {
    local _
    for _ in 1 2 3; do
        focus_on "$1" && return 0
        xdotool key Tab
        wait_until 5 focus_moved "$(focused)" || return 1
    done
    focus_on "$1"
}

# close_to NAME FOUND EXPECTED TOLERANCE: FOUND is EXPECTED give or take TOLERANCE.
close_to() {
    local name=$1 found=$2 expected=$3 tolerance=$4
    if [[ "$found" =~ ^-?[0-9]+$ ]] && ((found >= expected - tolerance && found <= expected + tolerance)); then
        ok "$name ($found; $expected expected, give or take $tolerance)"
    else
        fail "$name: expected $expected (give or take $tolerance), found '$found'"
    fi
}
# same NAME FOUND EXPECTED
same() {
    if [ "$2" = "$3" ]; then ok "$1"; else fail "$1: expected '$3', found '$2'"; fi
}

USED0=100     # Report's time used before, as start_app writes it
SESSIONS0=3   # and its sessions
used() { record_field 1 2 "$DATA/ov.data"; }
sessions() { record_field 1 3 "$DATA/ov.data"; }
# The one end record of the journal: its start, end, seconds and title in START END SECONDS_ TITLE, the
# times as UTC seconds.
read_end() {
    local line
    line=$(awk -F'\t' '$2 == "end"' "$DATA"/journal-*.tsv 2>/dev/null)
    [ "$(grep -c . <<<"$line")" = 1 ] || { START='' END='' SECONDS_='' TITLE='' && return 1; }
    # (not by read: a run of TABs, as around an empty field, would count as one)
    START=$(cut -f4 <<<"$line") END=$(cut -f5 <<<"$line") SECONDS_=$(cut -f6 <<<"$line") TITLE=$(cut -f8 <<<"$line")
    START=$(date -d "$START" +%s 2>/dev/null)
    END=$(date -d "$END" +%s 2>/dev/null)
}
has_end() { grep -q $'\tend\t' "$DATA"/journal-*.tsv 2>/dev/null; }

# The box's text for the time away from LEAVE to BACK (ms; the program reads the idle time in whole
# milliseconds but the wall clock in seconds): its times are those moments and its length the span between
# them (lib.sh's away_text_agrees), and the project is Report.
check_text() {
    local leave=$1 back=$2 why
    if why=$(away_text_agrees "$TEXT" $((leave / 1000)) $((back / 1000)) Report); then
        ok "$WHO: the box's times and length agree with the time away: $TEXT"
    else
        fail "$WHO: the box's text: $why"
    fi
}

# A session on Report started from the command line; START_AT is when it started.
start_session() {
    ov start Report
    START_AT=$AT
    check "$CASE: the session starts" [ "$RC" = 0 ]
}

# away_and_back SECONDS [WHO]: a mouse move (LEAVE), then no input until SECONDS after it, when a mouse
# move brings the user back (BACK). Checks the box that comes, and its text; WHO names the checks.
away_and_back() {
    local away=$1
    WHO=${2:-$CASE}
    nudge
    LEAVE=$INPUT
    sleep_until $((LEAVE + away * 1000 - 1500))
    check "$WHO: no box while the user is still away" eval '! box_shown'
    sleep_until $((LEAVE + away * 1000))
    nudge
    BACK=$INPUT
    if wait_until 5 box_shown; then
        local took=$(($(now_ms) - BACK))
        if ((took <= 3000)); then
            ok "$WHO: the box comes at once when the user is back ($took ms)"
        else
            fail "$WHO: the box came $took ms after the return, expected within about a second"
        fi
    else
        if wait_until 10 box_shown; then
            fail "$WHO: the box came only $(($(now_ms) - BACK)) ms after the return after $away s away"
        else
            fail "$WHO: no box within 15 s of the return after $away s away"
        fi
        return 1
    fi
    check "$WHO: the box stays above other windows" box_above
    check "$WHO: the box is the active window" wait_until 5 box_active
    if ! wait_until 10 read_box; then
        fail "$WHO: the box's text could not be read over the accessibility interface: $(cat "$WORK/box.err")"
        return 1
    fi
    check_text "$LEAVE" "$BACK"
    same "$WHO: the box's buttons" "${BUTTONS[*]}" "Keep the time Remove it and go on Remove it and stop"
    same "$WHO: Keep the time has the focus" "${FOCUS[Keep the time]:-}" 1
    check "$WHO: the session still runs while the box is open" status_running
}
box_gone() { ! box_shown; }
box_above() { xprop -id "$(box_window)" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }
box_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$(box_window)" ]; }

# ov.data and the journal after the session ended: Report's time used grew by SECONDS (give or take 2),
# the journal's end record has its seconds and ends at END_AT (ms, give or take 2 s).
check_booked() {
    local seconds=$1 end_at=$2
    close_to "$CASE: Report's time used grew by the seconds counted" "$(($(used) - USED0))" "$seconds" 2
    same "$CASE: Report has one session more" "$(sessions)" $((SESSIONS0 + 1))
    if read_end; then
        same "$CASE: the journal's end record has the seconds booked" "$SECONDS_" "$(($(used) - USED0))"
        close_to "$CASE: the journal's record starts when the session started" "$START" $((START_AT / 1000)) 2
        close_to "$CASE: the journal's record ends when the session ended" "$END" $((end_at / 1000)) 2
        same "$CASE: the record is Report's" "$TITLE" Report
    else
        fail "$CASE: expected one end record in the journal, found: $(cat "$DATA"/journal-*.tsv 2>/dev/null)"
    fi
}

# --- The cases ---

# Keep the time (Esc), after two minutes away: the whole session is counted.
case_keep() {
    start_session
    sleep 2
    away_and_back 125 || return
    xdotool key Escape
    check "$CASE: Esc closes the box" wait_until 5 box_gone
    check "$CASE: the session goes on" status_running
    sleep 2
    ov stop
    check_booked $(((AT - START_AT) / 1000)) "$AT"
}

# Remove it and go on (Tab to the button, then space): the span away is not counted, and ov.data says
# so at once; the session goes on and its record keeps its start and end. The watching goes on after
# the answer: a second absence is asked about on its own, and the window's close box keeps it.
case_go_on() {
    start_session
    sleep 2
    away_and_back 68 || return
    local minute_saved removed
    minute_saved=$(used)
    removed=$((BACK - LEAVE))
    check "$CASE: the minute save booked the running seconds meanwhile" [ "$minute_saved" -ge $((USED0 + 58)) ]
    if tab_to "Remove it and go on"; then
        ok "$CASE: Tab moves the focus to Remove it and go on"
        xdotool key space
    else
        fail "$CASE: Tab did not bring the focus to Remove it and go on; the box: $(tr '\n' '|' <"$WORK/box")"
    fi
    check "$CASE: space closes the box" wait_until 5 box_gone
    local answered
    answered=$(now_ms)
    dropped() { (($(used) < minute_saved - 30)); }
    check "$CASE: ov.data is written at once without the time away" wait_until 3 dropped
    close_to "$CASE: ov.data books the seconds before leaving and after coming back" "$(($(used) - USED0))" \
        $(((answered - START_AT - removed) / 1000)) 2
    check "$CASE: the session goes on" status_running

    away_and_back 68 "$CASE, away again" || return
    xdotool key alt+F4 # the window manager's Close, as the close box does
    check "$WHO: closing the box keeps the time" wait_until 5 box_gone
    check "$WHO: the session goes on" status_running
    sleep 2
    ov stop
    check_booked $(((AT - START_AT - removed) / 1000)) "$AT"
}

# Remove it and stop (a click on the button): the session ends at the moment of leaving.
case_stop() {
    start_session
    sleep 2
    away_and_back 68 || return
    local place=${PLACE[Remove it and stop]:-}
    if [ -z "$place" ]; then
        fail "$CASE: the box has no button Remove it and stop: $(cat "$WORK/box")"
        return
    fi
    xdotool mousemove $place click 1
    check "$CASE: the click closes the box" wait_until 5 box_gone
    check "$CASE: the session has ended" wait_until 5 status_idle
    check "$CASE: the end is in the journal at once" wait_until 3 has_end
    check_booked $(((LEAVE - START_AT) / 1000)) "$LEAVE"
}

# The program's end (SIGTERM) while the box is open: the time is kept, the program ends in order.
case_end() {
    start_session
    sleep 2
    away_and_back 68 || return
    sleep 1
    local ended
    ended=$(now_ms)
    end_with TERM "$APP_PID"
    same "$CASE: the program ends with code 0" "$RC" 0
    check "$CASE: the box went with it" box_gone
    check_booked $(((ended - START_AT) / 1000)) "$ended"
}

# A session stopped before the minute: the user's later return asks nothing.
case_stopped_early() {
    start_session
    sleep 2
    nudge
    LEAVE=$INPUT
    sleep_until $((LEAVE + 20000))
    ov stop
    local stopped=$AT
    check "$CASE: the session stops" [ "$RC" = 0 ]
    sleep_until $((LEAVE + 68000))
    nudge
    if wait_until 4 box_shown; then
        fail "$CASE: a box came after the session had stopped: $(read_box && echo "$TEXT")"
    else
        ok "$CASE: no box comes"
    fi
    check_booked $(((stopped - START_AT) / 1000)) "$stopped"
}

# What a failed case shows of what it left.
case_failed() {
    echo "--- $CASE: ov.data"
    cat "$DATA/ov.data"
    echo "--- $CASE: the journal"
    cat "$DATA"/journal-*.tsv
    echo "--- $CASE: the program's standard error"
    cat "$WORK/$CASE.err"
}

run_case keep
run_case go_on
run_case stop
run_case end
run_case stopped_early

finish_cases
