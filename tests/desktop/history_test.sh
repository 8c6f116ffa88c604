#!/bin/bash
# The journal and the history window with the real program: three sessions, one of them cut off by
# SIGKILL after its first minute save, then one session mended in the history window and the period
# exported as CSV. The journal's seconds of every project are the growth of its time used in ov.data,
# and the CSV file is checked byte for byte against the journal.
# usage: history_test.sh PATH-TO-ORVANTA PATH-TO-X11_PROBE
APP=${1:?usage: $0 PATH-TO-ORVANTA PATH-TO-X11_PROBE}
PROBE=${2:?usage: $0 PATH-TO-ORVANTA PATH-TO-X11_PROBE}
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
export TZ=UTC LC_ALL=C.UTF-8 LANG=C.UTF-8
start_xvfb
start_wm
start_tray

SHOWN='[Hotkey]\r\nEnable=0\r\n[Main]\r\nDisplayFormOnLoad=1\r\nselected=0\r\n'
# again: the program started once more on the same folder, its window shown.
again() {
    XDG_DATA_HOME="$WORK/history" "$APP" >>"$WORK/history.out" 2>>"$WORK/history.err" &
    APP_PID=$!
    remember "$APP_PID"
    wait_until 20 handles_sigterm "$APP_PID" || fail "the program never became ready"
}
# key KEYS...: typed into the main window.
key() { xdotool windowfocus --sync "$(main_window)" key --delay 50 "$@"; }
running() { clock_running "$(main_window)"; }
stopped() { ! running; }
JOURNAL() { cat "$DATA"/journal-*.tsv; }
# The sessions the journal leaves, one line each: seconds TAB title (the last record of each session
# counts; deleted ones are left out).
journal_sessions() {
    awk -F'\t' 'NR > 1 { last[$3] = $0; if (!($3 in seen)) { seen[$3] = 1; order[++n] = $3 } }
        END { for (i = 1; i <= n; i++) { split(last[order[i]], f, "\t"); if (f[2] != "delete") print f[6] "\t" f[8] } }' \
        "$DATA"/journal-*.tsv
}
journal_seconds() { journal_sessions | awk -F'\t' -v t="$1" '$2 == t { s += $1 } END { print s + 0 }'; }
grown() { echo $(($(record_field "$1" 2 "$DATA/ov.data") - $2)); }

mkdir -p "$WORK/history/orvanta"
printf '[History]\r\nWidth=660\r\nHeight=440\r\n' >"$WORK/history/orvanta/history.ini"
start_app history "$SHOWN"
check "the window shows" wait_until 20 visible

# 1. Report, two seconds.
key ctrl+s
check "a session runs" wait_until 10 running
check "its start is in the journal at once" wait_until 5 grep -q $'\tstart\t' "$DATA"/journal-*.tsv
sleep 2
key ctrl+s
check "and stops" wait_until 10 stopped
check "its end follows" wait_until 5 grep -q $'\tend\t' "$DATA"/journal-*.tsv

# 2. Client, cut off by SIGKILL after its first minute save.
key Down ctrl+s
check "a session on Client runs" wait_until 10 running
client_minute_booked() { [ "$(record_field 2 2 "$DATA/ov.data")" -ge 1860 ]; }
check "the minute save books its first minute" wait_until 80 client_minute_booked
kill -KILL "$APP_PID"
wait "$APP_PID" 2>/dev/null
again
check "the next start closes the cut-off session" wait_until 10 grep -q $'\tcut\t' "$DATA"/journal-*.tsv
check "with the seconds the minute save booked" \
    [ "$(journal_seconds Client)" = "$(grown 2 1800)" ]

# 3. Report again, three seconds.
check "the window shows again" wait_until 20 visible
key Home ctrl+s
check "a third session runs" wait_until 10 running
sleep 3
key ctrl+s
check "and stops" wait_until 10 stopped

# The history window: the first session (Report, two seconds) deleted, then today exported as CSV.
key ctrl+h
check "Ctrl+H opens the history window" wait_until 10 window_viewable "Orvanta History"
HIST=$(window_id "Orvanta History")
xdotool mousemove --window "$HIST" 70 100 click 1 # the first row of the sessions
sleep 0.5
xdotool key Delete
check "Delete asks first" wait_until 10 window_viewable Confirm
xdotool windowactivate --sync "$(window_id Confirm)" key Return
check "the deletion is kept in the journal" wait_until 10 grep -q $'\tdelete\t' "$DATA"/journal-*.tsv
report_in_step() { [ "$(journal_seconds Report)" = "$(grown 1 100)" ]; }
check "and the session's seconds come off Report's time used" wait_until 10 report_in_step
check "two sessions are left" [ "$(journal_sessions | wc -l)" = 2 ]

xdotool mousemove --window "$HIST" 615 418 click 1 # Export CSV...
check "the export asks for a file" wait_until 10 window_viewable "Export CSV"
xdotool windowactivate --sync "$(window_id "Export CSV")" key ctrl+a
xdotool type --delay 20 "$WORK/today"
xdotool key Return
check "the CSV file is written, .csv added" wait_until 10 test -s "$WORK/today.csv"
# What the export must hold: the sessions left, from the journal; TZ is UTC, so local is UTC too.
expected_csv() {
    printf 'Project,Start (UTC),End (UTC),Start (local),End (local),Seconds,Hours,Seconds (whole session),Session\r\n'
    awk -F'\t' 'NR > 1 { last[$3] = $0; if (!($3 in seen)) { seen[$3] = 1; order[++n] = $3 } }
        END { for (i = 1; i <= n; i++) {
            split(last[order[i]], f, "\t"); if (f[2] == "delete") continue
            s = substr(f[4], 1, 19); e = substr(f[5], 1, 19)
            ls = s; le = e; sub("T", " ", ls); sub("T", " ", le)
            h = int((f[6] * 100 + 1800) / 3600) # hundredths of an hour, rounded half up
            printf "%s,%sZ,%sZ,%s,%s,%d,%d.%02d,%d,%s\r\n", f[8], s, e, ls, le, f[6], int(h / 100), h % 100, f[6],
                substr(f[3], 1, 8) } }' \
        "$DATA"/journal-*.tsv
}
check "the CSV file holds the sessions left, byte for byte" cmp -s "$WORK/today.csv" <(expected_csv)
cmp "$WORK/today.csv" <(expected_csv) || { cat -A "$WORK/today.csv"; expected_csv | cat -A; } >&2

# Mends from the command line while the history window is open: it shows each at once.
picture() { xwd -id "$HIST" -silent | md5sum; }
changed_from() { [ "$(picture)" != "$1" ]; }
moment() { date -d "-$1 minutes" '+%Y-%m-%d %H:%M'; }
# mend ARGS...: the command is carried out, and the window's picture changes within a second.
mend() {
    local before
    before=$(picture)
    XDG_DATA_HOME="$WORK/history" "$APP" "$@" >"$WORK/mend.out" 2>"$WORK/mend.err"
    check "orvanta $1: carried out" [ $? = 0 ]
    check "orvanta $1: the history window shows it at once" wait_until 1 changed_from "$before"
}
# The window shows today: in the first minutes of a day the session would lie in yesterday.
if [ "$(date +%H%M)" -lt 0012 ]; then
    echo "the day has just begun: the mends from the command line are left out of this run"
else
    mend track Report "$(moment 10)" "$(moment 9)"
    NAME=$(tail -n 1 "$DATA"/journal-*.tsv | cut -f 3 | cut -c 1-8)
    mend edit "$NAME" --end "$(moment 8)"
    mend delete "$NAME"
    check "each mend is one record of the journal" [ "$(grep -c "$NAME" "$DATA"/journal-*.tsv)" = 3 ]
fi
end_with TERM "$APP_PID"
check "the program ends in order" [ "$RC" = 0 ]
for row in "1 Report 100" "2 Client 1800"; do
    set -- $row
    check "$2: the journal's seconds are the growth of its time used" [ "$(journal_seconds "$2")" = "$(grown "$1" "$3")" ]
done

finish
