#!/bin/bash
# One change at a time, with the real program and its real boxes. A stop meets a data file that another
# program rewrote: its box opens once the stop is whole, and a start and a stop of another project that
# come from the command line while it is open keep each session on its own project. A command that comes
# while the question before a deletion is open waits for the answer (code 6) and is carried out after it.
# `quit` while a box is open ends the program, booked and saved, without a box of the end.
# usage: turns_test.sh PATH-TO-ORVANTA PATH-TO-X11_PROBE
APP=${1:?usage: $0 PATH-TO-ORVANTA PATH-TO-X11_PROBE}
PROBE=${2:?usage: $0 PATH-TO-ORVANTA PATH-TO-X11_PROBE}
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
export TZ=UTC LC_ALL=C.UTF-8 LANG=C.UTF-8
unset DBUS_SESSION_BUS_ADDRESS # the commands reach the program through its socket
start_xvfb
start_wm
start_tray

# ov ARGS...: a command of the program on the test's data folder; sets RC, OUT and ERR, and TOOK (ms).
ov() {
    local from
    from=$(now_ms)
    OUT=$(XDG_DATA_HOME="$WORK/turns" "$APP" "$@" 2>"$WORK/err")
    RC=$?
    ERR=$(cat "$WORK/err")
    TOOK=$(($(now_ms) - from))
}
quick() { [ "$RC" = "$1" ] && [ "$TOOK" -lt 5000 ]; }
# The sessions the journal leaves, one line each: kind TAB seconds TAB title (the last record of each).
journal_sessions() {
    awk -F'\t' 'NR > 1 && $2 != "drop" { last[$3] = $0; if (!($3 in seen)) { seen[$3] = 1; order[++n] = $3 } }
        END { for (i = 1; i <= n; i++) { split(last[order[i]], f, "\t"); print f[2] "\t" f[6] "\t" f[8] } }' \
        "$DATA"/journal-*.tsv
}
answer_box() { xdotool windowfocus --sync "$(box_window)" key Return; }
box_gone() { ! box_shown; }
# The question before a deletion: a box captioned Confirm.
question_window() { xdotool search --onlyvisible --name '^Confirm$' 2>/dev/null | head -n1; }
question_shown() { [ -n "$(question_window)" ]; }
seconds_of() { journal_sessions | awk -F'\t' -v t="$1" '$3 == t {print $2}'; }
rewritten_elsewhere() { printf 'Elsewhere\r\n0 0 0\r\n' >"$DATA/ov.data.new" && mv "$DATA/ov.data.new" "$DATA/ov.data"; }

start_app turns '[Hotkey]\r\nEnable=0\r\n[Main]\r\nDisplayFormOnLoad=1\r\nselected=2\r\n' \
    'P\r\n0 0 0\r\nQ\r\n0 0 0\r\nGone\r\n0 0 0\r\n'
check "the window shows" wait_until 20 visible

# 1. A stop whose save meets another program's file; commands while its box is open.
ov start P
check "start P is done" quick 0
sleep 3
rewritten_elsewhere
ov stop
check "the stop answers at once, done" quick 0
check "the box about the other version opens" wait_until 10 box_shown
ov start Q
check "a start while that box is open is done" quick 0
sleep 4
ov stop
check "and so is its stop" quick 0
check "the box is still open" box_shown
answer_box
check "the box closes" wait_until 10 box_gone
ov status
check "nothing runs afterwards" eval '[ "$OUT" = "Nothing is running" ]'
check "the journal has two sessions, both ended" eval '[ "$(journal_sessions | cut -f1 | tr "\n" " ")" = "end end " ]'
check "P's of about 3 s" eval '[ "$(seconds_of P)" -ge 3 ] && [ "$(seconds_of P)" -le 4 ]'
check "Q's of about 4 s" eval '[ "$(seconds_of Q)" -ge 4 ] && [ "$(seconds_of Q)" -le 5 ]'
check "ov.data books each its own" eval '[ "$(record_field 1 2 "$DATA/ov.data")" = "$(seconds_of P)" ] &&
    [ "$(record_field 2 2 "$DATA/ov.data")" = "$(seconds_of Q)" ]'

# 2. The question before a deletion holds the changes that come while it is open.
xdotool windowfocus --sync "$(main_window)" key End Delete # the last row, Gone
check "the question opens" wait_until 10 question_shown
ov start P
check "a start waits for the answer, with code 6" quick 6
check "and says so" eval '[ "$ERR" = "orvanta start: waiting for you to answer a box in Orvanta" ]'
ov start Nobody
check "a start of no project is refused at once" quick 4
ov status
check "status is answered at once: nothing runs yet" eval '[ "$RC" = 0 ] && [ "$OUT" = "Nothing is running" ]'
xdotool windowfocus --sync "$(question_window)" key Return
check "the project is deleted" wait_until 10 eval '! grep -q Gone "$DATA/ov.data"'
ov status
check "then the start waiting is carried out" eval '[[ "$OUT" == P\ * ]]'

# 3. quit while a box is open: the program ends, booked and saved, and opens no box at its end.
rewritten_elsewhere
ov add Late
check "add is done" quick 0
check "its box opens" wait_until 10 box_shown
rewritten_elsewhere
ov quit
check "quit is done" quick 0
check "the program ends" wait_until 15 eval '! kill -0 $APP_PID 2>/dev/null'
check "with the session booked and Late added" eval 'grep -q Late "$DATA/ov.data" && [ "$(journal_sessions | tail -n1 | cut -f1)" = end ]'
check "what its end had to say went to standard error" grep -q "changed by another program" "$WORK/turns.err"

finish
