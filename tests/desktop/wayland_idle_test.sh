#!/bin/bash
# Time away from the desk with the program as a native Wayland client under sway, whose idle time comes
# from the compositor's idle notifications (sway offers org_kde_kwin_idle). The question about time away
# is on, at one minute, and a session runs. Two cases, side by side, each under a sway of its own (the
# idle time is the seat's, so a key in one would be input to the other):
#   away:  no input for a little over the minute, then a key: the question comes at once, and Esc keeps
#          the time;
#   back:  a key 20 s in, then another 66 s in: the user was idle for 46 s only, and nothing is asked.
# Usage: wayland_idle_test.sh ORVANTA_BINARY
APP=$1
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/sway_lib.sh"
unset DBUS_SESSION_BUS_ADDRESS

SETTINGS='[Hotkey]\r\nEnable=0\r\n[Main]\r\nDisplayFormOnLoad=0\r\nselected=0\r\n[Idle]\r\nEnable=1\r\nMinutes=1\r\n'

# ov ARGS...: a command of the case's program.
ov() { XDG_DATA_HOME="$WORK/$CASE" "$APP" "$@" >"$WORK/ov.out" 2>&1; }
status_running() { ov status --format json && grep -q '"running":true' "$WORK/ov.out"; }
views() { sway_views "$APP_PID"; } # the program's windows, oldest first: "ID FOCUSED NAME" each
# Without a tray the main window shows from the start (sway floats it): the question is a second window,
# the newest.
question() { views | sed -n 2p; }
question_shown() { [ -n "$(question)" ]; }
question_gone() { ! question_shown; }
question_focused() { [ "$(question | cut -d' ' -f2)" = true ]; }
# Sleeps until the moment $1 (ms), in short naps so that an end of the test is heard.
sleep_until() { while (($(now_ms) < $1)); do sleep 0.2; done; }
# A key that the program's windows take no action on; input to the seat all the same.
nudge() { type_key Shift_L; }

setup() {
    start_sway
    start_app "$CASE" "$SETTINGS"
    ov start Report
    check "$CASE: the session starts" status_running
    START=$(now_ms)
}

case_away() {
    sleep_until $((START + 64000))
    check "away: no question while the user is still away" question_gone
    nudge
    local back
    back=$(now_ms)
    if wait_until 5 question_shown; then
        ok "away: the question comes when the user is back ($(($(now_ms) - back)) ms)"
    else
        fail "away: no question within 5 s of the return"
        return
    fi
    check "away: the question is titled Orvanta" [ "$(question | cut -d' ' -f3-)" = Orvanta ]
    keep_keyboard
    check "away: the question has the focus" wait_until 5 question_focused
    type_key Escape
    check "away: Esc closes the question" wait_until 5 question_gone
    check "away: the session goes on" status_running
}

case_back() {
    sleep_until $((START + 20000))
    nudge
    sleep_until $((START + 66000))
    nudge
    if wait_until 4 question_shown; then
        fail "back: a question came although the user was away for less than the minute"
    else
        ok "back: a key before the minute is up means no question"
    fi
    check "back: the session goes on" status_running
}

# What a failed case shows of what it left.
case_failed() {
    echo "--- $CASE: the program's standard error"
    cat "$WORK/$CASE.err"
    echo "--- $CASE: the program's windows"
    views
}

run_case away
run_case back

finish_cases
