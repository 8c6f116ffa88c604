#!/bin/bash
# Time away from the desk with the real program on an X server without the screen-saver extension, so
# that the idle time, the locks and the sleeps come over D-Bus: from stand-ins (python3-dbusmock) for
# GNOME's idle monitor, the freedesktop screen saver and logind, on a private bus that is both the session
# and the system bus. Three runs side by side, each with its own X server, buses and data folder:
#   lock   asking after a minute: a session, the screen locked through logind's LockedHint for 65 s; the
#          unlock brings the question, and "Remove it and stop" ends the session at the lock.
#   sleep  the same with a sleep (PrepareForSleep true, then false 65 s later) and the idle time of the
#          freedesktop screen saver; "Remove it and go on" leaves the sleep out and the session goes on.
#   off    asking switched off: a session started and stopped reaches none of the services, calls none
#          and adds no match rule for their signals.
# The question is read and answered with a11y.py through an accessibility bus of the run's own, which
# a11y.py's stand-in for the desktop's accessibility bus service names; mock_signal.py has the stand-ins send
# their signals.
# usage: idle_dbus_test.sh PATH-TO-ORVANTA PATH-TO-X11_PROBE
APP=${1:?usage: $0 PATH-TO-ORVANTA PATH-TO-X11_PROBE}
# shellcheck disable=SC2034 # PROBE is read by lib.sh
PROBE=${2:?usage: $0 PATH-TO-ORVANTA PATH-TO-X11_PROBE}
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh source-path=SCRIPTDIR
source "$HERE/lib.sh"
export TZ=UTC LC_ALL=C.UTF-8 LANG=C.UTF-8
PY=/usr/bin/python3 # with Debian's python3-dbusmock, which brings python3-dbus and python3-gi
BUSTOOL="$HERE/mock_signal.py"
A11Y_PY="$HERE/a11y.py"
$PY -c 'import dbus, dbus.mainloop.glib, dbusmock, gi.repository.GLib' 2>/dev/null ||
    die "$PY lacks python3-dbus, python3-dbusmock or python3-gi"

MUTTER=org.gnome.Mutter.IdleMonitor
MUTTER_PATH=/org/gnome/Mutter/IdleMonitor/Core
SAVER=org.freedesktop.ScreenSaver
SAVER_PATH=/org/freedesktop/ScreenSaver
LOGIN=org.freedesktop.login1
LOGIN_PATH=/org/freedesktop/login1
MOCK=org.freedesktop.DBus.Mock

# The X servers lack the screen-saver extension, else the program would read the idle time from them.
XVFB=$(command -v Xvfb) || die "no Xvfb"
mkdir -p "$WORK/bin"
printf '#!/bin/sh\nexec %s -extension MIT-SCREEN-SAVER "$@"\n' "$XVFB" >"$WORK/bin/Xvfb"
chmod +x "$WORK/bin/Xvfb"
PATH="$WORK/bin:$PATH"

# --- Each run's surroundings ---

declare -A DISP BUS A11Y SESSION_ID APPPID
# new_bus FILE: a private bus; its address in BUS_ADDRESS.
new_bus() {
    dbus-daemon --session --fork --print-pid --print-address >"$1" || die "no private bus (dbus-daemon)"
    local pid
    { read -r BUS_ADDRESS && read -r pid; } <"$1"
    remember "$pid"
}
# new_run RUN SESSION-ID A11Y(yes|no): an X server, a bus, the folders; logind's session of the run is
# XDG_SESSION_ID when given, else the one logind names "auto".
new_run() {
    local run=$1
    mkdir -p "$WORK/$run/data/orvanta" "$WORK/$run/home"
    mkdir -m 700 "$WORK/$run/runtime"
    start_xvfb
    DISP[$run]=$DISPLAY
    new_bus "$WORK/$run/bus"
    BUS[$run]=$BUS_ADDRESS
    SESSION_ID[$run]=$2
    A11Y[$run]=
    if [ "$3" = yes ]; then
        new_bus "$WORK/$run/a11y"
        A11Y[$run]=$BUS_ADDRESS
    fi
}
# run_env RUN: the environment of a program of the run, as arguments of env, in RUN_ENV.
run_env() {
    local run=$1
    RUN_ENV=(DISPLAY="${DISP[$run]}" DBUS_SESSION_BUS_ADDRESS="${BUS[$run]}" DBUS_SYSTEM_BUS_ADDRESS="${BUS[$run]}"
        XDG_DATA_HOME="$WORK/$run/data" XDG_RUNTIME_DIR="$WORK/$run/runtime" HOME="$WORK/$run/home")
    if [ -n "${SESSION_ID[$run]}" ]; then
        RUN_ENV+=(XDG_SESSION_ID="${SESSION_ID[$run]}")
    else
        RUN_ENV=(-u XDG_SESSION_ID "${RUN_ENV[@]}")
    fi
    # The toolkit finds the accessibility bus, and whether accessibility is on, through org.a11y.Bus on
    # the session bus.
    RUN_ENV=(-u AT_SPI_BUS_ADDRESS -u QT_LINUX_ACCESSIBILITY_ALWAYS_ON "${RUN_ENV[@]}")
}
# on RUN PROGRAM ARGS...: a program in the run's surroundings.
on() {
    local run=$1
    shift
    run_env "$run"
    env "${RUN_ENV[@]}" "$@"
}

# mock RUN NAME ARGS...: a stand-in of the run (python3-dbusmock ARGS), its calls logged in NAME.log.
mock() {
    local run=$1 name=$2
    shift 2
    DBUS_SESSION_BUS_ADDRESS=${BUS[$run]} DBUS_SYSTEM_BUS_ADDRESS=${BUS[$run]} \
        $PY -m dbusmock -l "$WORK/$run/$name.log" "$@" >"$WORK/$run/$name.out" 2>&1 &
    remember $!
}
# serve_a11y RUN: the stand-in for the desktop's accessibility bus service on the run's bus (a11y.py serve),
# naming the run's accessibility bus.
serve_a11y() {
    DBUS_SESSION_BUS_ADDRESS=${BUS[$1]} $PY "$A11Y_PY" serve "${A11Y[$1]}" >"$WORK/$1/a11y.out" 2>&1 &
    remember $!
}
owned() { dbus-send --bus="${BUS[$1]}" --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.NameHasOwner "string:$2" 2>/dev/null | grep -q 'boolean true'; }
# send RUN DEST PATH INTERFACE.MEMBER ARGS...: a call on the run's bus; fails on an error.
send() {
    local run=$1
    shift
    dbus-send --bus="${BUS[$run]}" --print-reply --dest="$1" "${@:2}" >/dev/null
}
# answer RUN DEST PATH INTERFACE METHOD SIGNATURE CODE: the stand-in's method, answering with the Python
# CODE.
answer() { send "$1" "$2" "$3" "$MOCK.AddMethod" "string:$4" "string:$5" string: "string:$6" "string:$7"; }
# emit RUN DEST PATH INTERFACE MEMBER ARGS...: the stand-in sends a signal (ARGS as b:true, u:5).
emit() { local run=$1; shift; $PY "$BUSTOOL" emit "${BUS[$run]}" "$@"; }
set_locked() {
    send "$1" "$LOGIN" "$LOGIN_PATH/session/${SESSION_ID[$1]:-auto}" org.freedesktop.login1.Session.SetLockedHint \
        "boolean:$2"
}
prepare_for_sleep() { emit "$1" "$LOGIN" "$LOGIN_PATH" org.freedesktop.login1.Manager PrepareForSleep "b:$2"; }
# logind's session of the run, with a seat and a user.
add_session() {
    send "$1" "$LOGIN" "$LOGIN_PATH" "$MOCK.AddSession" "string:${SESSION_ID[$1]:-auto}" string:seat0 uint32:1000 \
        string:me boolean:true
}
# count RUN LOG TEXT: how many calls of the log read TEXT (a whole word after the time).
count() { awk -v t="$3" '$2 == t' "$WORK/$1/$2.log" 2>/dev/null | wc -l; }
# listening RUN LOG METHOD: the program asked logind for its session (to listen to it) and read the idle
# time through METHOD of the stand-in LOG.
listening() { [ "$(count "$1" logind GetSession)" -ge 1 ] && [ "$(count "$1" "$2" "$3")" -ge 1 ]; }

# start_program RUN CONFIG: the program of the run on the two projects Report and Client, with CONFIG as
# its ovconf; ready once it takes commands.
start_program() {
    local run=$1 data="$WORK/$1/data/orvanta"
    printf 'Report\r\n36000 100 3\r\nClient\r\n3600 1800 1\r\n' >"$data/ov.data"
    printf '%b' "$2" >"$data/ovconf"
    run_env "$run"
    env "${RUN_ENV[@]}" "$APP" >"$WORK/$run/app.out" 2>"$WORK/$run/app.err" &
    APPPID[$run]=$!
    remember $!
    wait_until 20 handles_sigterm "${APPPID[$run]}" && wait_until 20 on "$run" "$APP" status >/dev/null 2>&1 ||
        fail "$run: the program never became ready"
}
config() { echo "[Idle]\r\nEnable=$1\r\nMinutes=1\r\n[Hotkey]\r\nEnable=0\r\n[Main]\r\nDisplayFormOnLoad=0\r\n"; }
# ov RUN ARGS...: a command of the program; its output in OUT, its exit code in RC.
ov() {
    local run=$1
    shift
    OUT=$(on "$run" "$APP" "$@" 2>&1)
    RC=$?
}
status_is() { ov "$1" status && [ "$OUT" = "$2" ]; }
ended() { ! kill -0 "$1" 2>/dev/null; }
# running_seconds RUN TITLE: the seconds of the running session of TITLE so far, as `status` tells them.
running_seconds() {
    ov "$1" status
    [[ "$OUT" =~ ^$2\ ([0-9]+):([0-9]{2}):([0-9]{2}) ]] || { echo "  status: $OUT" >&2; echo -1; return; }
    echo $((10#${BASH_REMATCH[1]} * 3600 + 10#${BASH_REMATCH[2]} * 60 + 10#${BASH_REMATCH[3]}))
}

# The question of the run, read through its accessibility bus with a11y.py: the showing window "Orvanta"
# whose text tells of time away.
away() { $PY "$A11Y_PY" away "${A11Y[$1]}" 2>/dev/null; }
question() { away "$1" | awk -F'\t' '$1 == "text" {print $2}'; }
asked() { away "$1" >/dev/null; }
# (not when the accessibility bus could not be read: a11y.py ends with 1 only when no window asks)
not_asked() { away "$1" >/dev/null; (($? == 1)); }
# The buttons of the window that asks.
buttons() { away "$1" | awk -F'\t' '$1 == "button" {printf "%s|", $2}'; }
# press RUN NAME: presses the button NAME of the window that asks.
press() { $PY "$A11Y_PY" press "${A11Y[$1]}" "$2"; }
# question_reads RUN FROM-MS TO-MS TITLE: the question names that time away (lib.sh's away_text_agrees).
question_reads() {
    local text why
    text=$(question "$1")
    why=$(away_text_agrees "$text" $(($2 / 1000)) $(($3 / 1000)) "$4") && return 0
    echo "  $why" >&2
    return 1
}

# journal_field RUN TITLE FIELD: a field of the last record of the journal for TITLE (5 end, 6 seconds).
journal_field() { awk -F'\t' -v t="$2" -v f="$3" 'NR > 1 && $8 == t { v = $f } END { print v }' \
    "$WORK/$1/data/orvanta"/journal-*.tsv; }
journal_end() { date -u -d "$(journal_field "$1" "$2" 5)" +%s; }
journal_seconds() { journal_field "$1" "$2" 6; }
used() { record_field "$2" 2 "$WORK/$1/data/orvanta/ov.data"; }
# near ACTUAL EXPECTED TOLERANCE: the numbers differ by TOLERANCE at most.
near() {
    local d=$(($1 - $2))
    ((d <= $3 && d >= -$3)) && return 0
    echo "  got $1, expected $2 (± $3)" >&2
    return 1
}
ms() { echo $((($1 + 500) / 1000)); }

# --- Setting up ---

new_run lock 7 yes
new_run sleep "" yes
new_run off 2 no
for run in lock sleep off; do
    check "$run: the X server has no screen-saver extension" \
        eval "! DISPLAY=${DISP[$run]} xdpyinfo -queryExtensions | grep -q MIT-SCREEN-SAVER"
done
mock lock mutter $MUTTER $MUTTER_PATH $MUTTER
mock lock logind -t logind
mock sleep saver $SAVER $SAVER_PATH $SAVER
mock sleep logind -t logind
mock off mutter $MUTTER $MUTTER_PATH $MUTTER
mock off saver $SAVER $SAVER_PATH $SAVER
mock off gnome -t gnome_screensaver
mock off logind -t logind
serve_a11y lock
serve_a11y sleep
for pair in lock:$MUTTER lock:$LOGIN lock:org.a11y.Bus sleep:$SAVER sleep:$LOGIN sleep:org.a11y.Bus \
    off:$MUTTER off:$SAVER off:org.gnome.ScreenSaver off:$LOGIN; do
    wait_until 20 owned "${pair%%:*}" "${pair#*:}" ||
        die "the stand-in for ${pair#*:} did not start: $(cat "$WORK/${pair%%:*}"/*.out)"
done
# The user's last input was just now, whenever asked.
for run in lock off; do
    answer "$run" $MUTTER $MUTTER_PATH $MUTTER GetIdletime t 'ret = 0' || die "no GetIdletime"
done
for run in sleep off; do
    answer "$run" $SAVER $SAVER_PATH $SAVER GetSessionIdleTime u 'ret = 0' || die "no GetSessionIdleTime"
done
for run in lock sleep off; do add_session "$run" || die "$run: no login session"; done

# --- lock and sleep: a session each, then the screen locked and the machine asleep ---

start_program lock "$(config 1)"
start_program sleep "$(config 1)"
ov lock start Report
LOCK_START=$(now_ms)
check "lock: a session of Report starts" [ "$RC" = 0 ]
ov sleep start Client
SLEEP_START=$(now_ms)
check "sleep: a session of Client starts" [ "$RC" = 0 ]
check "lock: the program listens to logind and reads GNOME's idle time" \
    wait_until 10 listening lock mutter GetIdletime
check "sleep: the program listens to logind and reads the screen saver's idle time" \
    wait_until 10 listening sleep saver GetSessionIdleTime
sleep 5
LOCKED_AT=$(now_ms)
check "lock: the screen is locked through LockedHint" set_locked lock true
SLEPT_AT=$(now_ms)
check "sleep: the machine goes to sleep" prepare_for_sleep sleep true

# --- off: no service reached across a session ---

BEFORE=()
for log in mutter saver gnome logind; do BEFORE+=("$(stat -c %s "$WORK/off/$log.log")"); done
dbus-monitor --address "${BUS[off]}" >"$WORK/off/monitor.out" 2>&1 &
remember $!
mark() { send off org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner "string:org.orvanta.test.$1"; }
seen_mark() { mark "$1" && grep -q "org.orvanta.test.$1" "$WORK/off/monitor.out"; }
wait_until 10 seen_mark ready || die "dbus-monitor does not watch the bus"
start_program off "$(config 0)"
ov off start Report
check "off: a session of Report starts" [ "$RC" = 0 ]
sleep 3
ov off stop
check "off: the session stops" [ "$RC" = 0 ]
ov off quit
check "off: the program quits" eval '[ "$RC" = 0 ] && wait_until 20 ended "${APPPID[off]}"'
wait_until 10 seen_mark 'done'
i=0
for log in mutter saver gnome logind; do
    check "off: no call reached the stand-in for $log" [ "$(stat -c %s "$WORK/off/$log.log")" = "${BEFORE[i]}" ]
    i=$((i + 1))
done
check "off: the monitor saw the program's commands on the bus" grep -q org.orvanta.Orvanta "$WORK/off/monitor.out"
idle_lines() { grep -E 'Mutter|ScreenSaver|login1|ActiveChanged|PrepareForSleep|LockedHint' "$WORK/off/monitor.out"; }
check "off: no message on the bus names an idle, lock or sleep service" eval '! idle_lines >&2'
check "off: the session was booked" [ "$(used off 1)" -gt 100 ]

# --- lock: unlocked after 65 s, asked, the time from the lock removed and the session stopped ---

wait_until 90 eval '(($(now_ms) >= LOCKED_AT + 65000))'
check "lock: no question while the screen is locked" not_asked lock
UNLOCKED_AT=$(now_ms)
check "lock: the screen is unlocked" set_locked lock false
check "lock: the question comes on the unlock" wait_until 15 asked lock
check "lock: it tells of the minute away from the lock to the unlock" \
    question_reads lock "$LOCKED_AT" "$UNLOCKED_AT" Report
check "lock: its buttons" [ "$(buttons lock)" = "Keep the time|Remove it and go on|Remove it and stop|" ]
check "lock: it is a box of the program on the screen" eval "DISPLAY=${DISP[lock]} box_shown"
check "lock: Remove it and stop" press lock "Remove it and stop"
check "lock: the question goes" wait_until 10 not_asked lock
check "lock: nothing runs afterwards" wait_until 10 status_is lock "Nothing is running"
check "lock: the journal's session ends at the lock" \
    near "$(journal_end lock Report)" "$(ms "$LOCKED_AT")" 2
check "lock: the journal counts the seconds before the lock" \
    near "$(journal_seconds lock Report)" "$(ms $((LOCKED_AT - LOCK_START)))" 2
check "lock: the time used grew by those seconds" \
    wait_until 10 eval '[ "$(used lock 1)" = $((100 + $(journal_seconds lock Report))) ]'

# --- sleep: woken after 65 s, asked, the sleep left out and the session going on ---

wait_until 30 eval '(($(now_ms) >= SLEPT_AT + 65000))'
check "sleep: no question while asleep" not_asked sleep
WOKEN_AT=$(now_ms)
check "sleep: the machine wakes" prepare_for_sleep sleep false
check "sleep: the question comes on the wake" wait_until 15 asked sleep
check "sleep: it tells of the minute asleep" question_reads sleep "$SLEPT_AT" "$WOKEN_AT" Client
check "sleep: Remove it and go on" press sleep "Remove it and go on"
check "sleep: the question goes" wait_until 10 not_asked sleep
check "sleep: Client runs on, its session without the sleep" \
    near "$(running_seconds sleep Client)" "$(ms $((SLEPT_AT - SLEEP_START + $(now_ms) - WOKEN_AT)))" 2
sleep 3
ov sleep stop
STOPPED_AT=$(now_ms)
check "sleep: the session stops" [ "$RC" = 0 ]
check "sleep: the journal's session ends at the stop" \
    near "$(journal_end sleep Client)" "$(ms "$STOPPED_AT")" 2
check "sleep: the journal counts the session without the sleep" \
    near "$(journal_seconds sleep Client)" "$(ms $((SLEPT_AT - SLEEP_START + STOPPED_AT - WOKEN_AT)))" 2
check "sleep: the time used grew by those seconds" \
    wait_until 10 eval '[ "$(used sleep 2)" = $((1800 + $(journal_seconds sleep Client))) ]'

for run in lock sleep; do
    ov "$run" quit
    check "$run: the program quits" eval '[ "$RC" = 0 ] && wait_until 20 ended "${APPPID[$run]}"'
done
check "lock: the time used stays so after the quit" \
    [ "$(used lock 1)" = $((100 + $(journal_seconds lock Report))) ]
check "sleep: the time used stays so after the quit" \
    [ "$(used sleep 2)" = $((1800 + $(journal_seconds sleep Client))) ]
finish
