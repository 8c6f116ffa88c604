# Helpers for tests that run the real program under its own X server. Source it, then call start_xvfb.
# Every process given to `remember` is ended at exit, newest first, with a bounded wait.
#
# Tests run side by side, and the system hands out a PID again soon after its process has ended (there
# are only 32768 of them, and a test starts thousands of short processes while it polls). So a process
# is known by its PID and its start time together, and a PID whose process has ended is never signalled:
# by then it may name another test's X server or program.

set -uo pipefail
WORK=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-desktop-XXXXXX")
chmod 755 "$WORK"
PIDS=()
declare -A STARTED=()
FAILS=0

# start_time PID: when the process began, in clock ticks since boot (field 22 of /proc/PID/stat).
start_time() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) } # the name in parentheses may hold spaces
    # shellcheck disable=SC2086 # the fields of the line
    set -- $stat
    echo "${20}"
}
# known PID...: records when each process began, so that signal_known can tell it from a later one.
known() {
    local p
    for p; do STARTED[$p]=$(start_time "$p"); done
}
# remember PID...: the processes are known and ended at exit.
remember() {
    known "$@"
    PIDS+=("$@")
}
# The process PID is still the one `known` saw (it has not ended).
still_known() { [ -n "${STARTED[$1]:-}" ] && [ "$(start_time "$1")" = "${STARTED[$1]}" ]; }
# signal_known SIGNAL PID: sends the signal only while PID is the process `known` saw.
signal_known() { still_known "$2" && kill -"$1" "$2" 2>/dev/null; }

cleanup() {
    local i p
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
        p=${PIDS[i]}
        signal_known TERM "$p" || continue
        timeout 5 tail --pid="$p" -f /dev/null || signal_known KILL "$p"
        wait "$p" 2>/dev/null
    done
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

die() { echo "FATAL: $*" >&2; exit 2; }
ok() { echo "ok   $*"; }
# With ORVANTA_TEST_SHOTS set to a folder, each failure leaves a picture of the screen there.
fail() {
    echo "FAIL $*"
    FAILS=$((FAILS + 1))
    if [ -n "${ORVANTA_TEST_SHOTS:-}" ] && command -v import >/dev/null; then
        mkdir -p "$ORVANTA_TEST_SHOTS" && import -window root "$ORVANTA_TEST_SHOTS/fail-$FAILS.png"
    fi
}
check() { # check NAME COMMAND...: passes when the command succeeds
    local name=$1
    shift
    if "$@"; then ok "$name"; else fail "$name"; fi
}
finish() { echo "$FAILS failure(s)"; exit $((FAILS > 0)); }

# The time now, in milliseconds.
now_ms() { local t=${EPOCHREALTIME/./}; echo $((t / 1000)); }
# wait_until SECONDS COMMAND...: polls every 50 ms; fails when the whole SECONDS (a whole number) are up.
wait_until() {
    local t=${EPOCHREALTIME/./}
    local end=$((t / 1000 + $1 * 1000))
    shift
    until "$@"; do
        t=${EPOCHREALTIME/./}
        ((t / 1000 < end)) || return 1
        sleep 0.05
    done
}

start_xvfb() { # start_xvfb [WIDTHxHEIGHT]; may be called again for another server
    local try
    # -noreset: a server that resets when its last client leaves refuses the clients that come meanwhile,
    # such as the program just after the readiness probe. A server that never takes a client is replaced.
    for try in 1 2 3; do
        launch_xvfb "${1:-1024x768}" && break
        ((try < 3)) || die "Xvfb did not start"
    done
    export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$WORK/runtime"
    mkdir -m 700 -p "$XDG_RUNTIME_DIR"
    unset WAYLAND_DISPLAY SESSION_MANAGER
}

# launch_xvfb WIDTHxHEIGHT: true once the new server accepts a client; its PID is the last of PIDS.
launch_xvfb() {
    local file log
    file=$(mktemp "$WORK/display.XXXXXX")
    log=$(mktemp "$WORK/xvfb.XXXXXX")
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$file" 2>"$log" &
    local pid=$!
    remember "$pid"
    settled() { [ -s "$file" ] || ! kill -0 "$pid" 2>/dev/null; }
    if wait_until 20 settled && kill -0 "$pid" 2>/dev/null; then
        export DISPLAY=":$(head -n1 "$file")"
        wait_until 10 xdpyinfo >/dev/null 2>&1 && kill -0 "$pid" 2>/dev/null && return 0
    fi
    cat "$log" >&2
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 1
}

# sigterm_in MASK PID: SIGTERM is in the process's signal mask MASK of /proc/PID/status.
sigterm_in() {
    local mask
    mask=$(awk -v field="$1:" '$1 == field {print $2}' "/proc/$2/status" 2>/dev/null) || return 1
    [ -n "$mask" ] && (((0x$mask >> 14) & 1))
}
# True once process $1 has installed its own handler for SIGTERM.
handles_sigterm() { sigterm_in SigCgt "$1"; }
# True while process $1 holds (blocks) SIGTERM.
holds_sigterm() { sigterm_in SigBlk "$1"; }

# A top-level window named exactly $1 exists (mapped or not).
window_named() { xwininfo -root -tree 2>/dev/null | grep -qF "\"$1\""; }
# A window named exactly $1 is mapped.
window_viewable() {
    local id
    for id in $(xwininfo -root -tree 2>/dev/null | awk -v n="\"$1\"" 'index($0, n) {print $1}'); do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && return 0
    done
    return 1
}

# end_with SIGNAL PID: sends the signal and waits (bounded) for the process; sets RC to its exit code.
end_with() {
    kill -"$1" "$2" 2>/dev/null
    timeout 20 tail --pid="$2" -f /dev/null || kill -KILL "$2" 2>/dev/null
    wait "$2"
    RC=$?
}

# The main window (378 pixels wide: a tray icon's window bears the same name) is mapped.
visible() {
    local w
    for w in $(xdotool search --name '^Orvanta$' 2>/dev/null); do
        xwininfo -id "$w" 2>/dev/null | grep -q 'Width: 378' && xwininfo -id "$w" | grep -q IsViewable && return 0
    done
    return 1
}
# The id of the main window.
main_window() { xdotool search --name '^Orvanta$' 2>/dev/null | while read -r w; do
    xwininfo -id "$w" | grep -q 'Width: 378' && echo "$w"; done | head -n1; }
# The id of a box of the program (a message or error box): a mapped dialog window named Orvanta that is not
# the main window. The main window bears the same name but is a normal window, as is the tray icon's.
box_window() {
    local w main
    main=$(main_window)
    for w in $(xdotool search --onlyvisible --name '^Orvanta$' 2>/dev/null); do
        [ "$w" != "$main" ] && xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG &&
            echo "$w" && return 0
    done
    return 1
}
box_shown() { box_window >/dev/null; }
# The program behind window $1 has read every event the X server sent it before now (PROBE is the path
# of x11_probe): keys typed before were handled, a click was seen.
caught_up() { "$PROBE" ping "$1"; }
# The clock of main window $1 has the colour of a running session (yellow); idle it has the buttons' grey.
clock_running() { [ "$("$PROBE" pixel "$1" 251 16)" = ffff00 ]; }

# A window manager, so that focus, activation and window places behave as on a desktop.
start_wm() {
    openbox >"$WORK/openbox.log" 2>&1 &
    remember $!
    wait_until 20 sh -c "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'" ||
        { cat "$WORK/openbox.log" >&2; die "openbox did not start"; }
}

# The id of the mapped top-level window named exactly $1.
window_id() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }

# The top-left corner of the frame around window $1, as "X Y".
frame_place() {
    local x y left top
    x=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print $NF}')
    y=$(xwininfo -id "$1" | awk '/Absolute upper-left Y/ {print $NF}')
    read -r left _ top _ < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    echo "$((x - ${left:-0})) $((y - ${top:-0}))"
}

# Field $2 (1 allocated, 2 used, 3 sessions) of record $1 (from 1) in data file $3.
record_field() { awk -v line=$(($1 * 2)) -v field="$2" 'NR == line {sub(/\r$/, ""); print $field}' "$3"; }

# An XEmbed tray host at the top (or the given) edge; PROBE is the path of x11_probe.
start_tray() {
    trayer --edge "${1:-top}" --align right --widthtype pixel --width 120 --height 24 --transparent false \
        --tint 0x404040 >"$WORK/trayer.log" 2>&1 &
    TRAY_PID=$!
    remember "$TRAY_PID"
    wait_until 20 "$PROBE" tray-owner || die "no tray host"
}
stop_tray() { kill -TERM "$TRAY_PID" 2>/dev/null; timeout 10 tail --pid="$TRAY_PID" -f /dev/null; }

# The ids of the program's icons embedded in the tray host's panel.
tray_icons() {
    local id
    # The windows of class orvanta in the subtree of trayer's panel (deeper indented than the panel).
    for id in $(xwininfo -root -tree 2>/dev/null | awk '
        { indent = match($0, /[^ ]/) }
        /"panel": \("panel" "trayer"\)/ { panel = indent; next }
        panel && indent <= panel { panel = 0 }
        panel && /\("orvanta" "Orvanta"\)/ { print $1 }'); do
        xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && echo "$id"
    done
}
tray_icon() { tray_icons | head -n1; }
has_tray_icon() { [ -n "$(tray_icons)" ]; }
# A fingerprint of what the icon shows.
icon_picture() { xwd -id "$1" -silent | md5sum | cut -d' ' -f1; }
# The tray menu: an override-redirect window of the program that is mapped.
tray_menu_open() {
    local id
    for id in $(xwininfo -root -tree 2>/dev/null | awk '/\("orvanta" "Orvanta"\)  1[0-9][0-9]x1[0-9][0-9]/ {print $1}'); do
        xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && return 0
    done
    return 1
}
# The open tray menu holds the keyboard: a letter typed now reaches it, whatever window has the focus (a
# hidden main window leaves the focus with the window manager, which would swallow the letter).
tray_menu_ready() { tray_menu_open && "$PROBE" keyboard-grabbed; }
# Closed again, or open and holding the keyboard.
tray_menu_settled() { ! tray_menu_open || "$PROBE" keyboard-grabbed; }
# open_tray_menu ICON: true once the menu is open and holds the keyboard.
open_tray_menu() {
    xdotool mousemove --window "$1" 8 8 click 3
    wait_until 10 tray_menu_open && wait_until 10 tray_menu_settled && tray_menu_ready
}
tray_menu_closed() { ! tray_menu_open; }
# choose_from_tray_menu ICON KEY: opens the menu and chooses an item by its underlined letter, typed once
# the menu holds the keyboard and never again: a menu that holds the keyboard gets every letter, also
# while a slow program has not read the first one yet, and a second letter would choose the item twice
# (it is read by the menu even after the first one closed it). A menu that closed by itself before the
# letter (as the window manager moved the focus on from a window just hidden) is opened again.
choose_from_tray_menu() {
    local try
    for try in 1 2 3; do
        if open_tray_menu "$1"; then
            xdotool key "$2"
            wait_until 20 tray_menu_closed && return 0
            echo "the tray menu stayed open after the letter $2" >&2
            return 1
        fi
        if tray_menu_open; then
            echo "the tray menu never took the keyboard" >&2
            return 1
        fi
    done
    echo "the tray menu did not open" >&2
    return 1
}

# The program ($APP) on a data folder of its own under $WORK/NAME; sets DATA and APP_PID.
# start_app NAME [SETTINGS [TABLE]]: two projects (or the data file TABLE), the first selected, the window
# hidden at start unless the settings say otherwise. SETTINGS and TABLE are written as printf's %b reads them.
start_app() {
    DATA="$WORK/$1/orvanta"
    mkdir -p "$DATA"
    printf '%b' "${3:-Report\r\n36000 100 3\r\nClient\r\n3600 1800 1\r\n}" >"$DATA/ov.data"
    printf '%b' "${2:-[Main]\r\nDisplayFormOnLoad=0\r\nselected=0\r\n}" >"$DATA/ovconf"
    XDG_DATA_HOME="$WORK/$1" "$APP" >"$WORK/$1.out" 2>"$WORK/$1.err" &
    APP_PID=$!
    remember "$APP_PID"
    wait_until 20 handles_sigterm "$APP_PID" || fail "$1: the program never became ready"
}
# The global hotkey, Alt+Shift+T.
press_hotkey() { xdotool key --clearmodifiers alt+shift+t; }
# The window manager's state of window $1 (1 normal, 3 minimised) is $2; PROBE is the path of x11_probe.
wm_state_is() { [ "$("$PROBE" wm-state "$1")" = "$2" ]; }

# A private session bus for the test; exports DBUS_SESSION_BUS_ADDRESS.
start_session_bus() {
    local pid
    dbus-daemon --session --fork --print-pid --print-address >"$WORK/bus" || die "no session bus"
    { read -r DBUS_SESSION_BUS_ADDRESS && read -r pid; } <"$WORK/bus"
    remember "$pid"
    export DBUS_SESSION_BUS_ADDRESS
}
# A stand-in of the panel that shows StatusNotifierItems (python3-dbusmock), on the session bus; the
# registrations it takes are logged in $WORK/watcher.log.
start_sni_watcher() {
    local service=org.kde.StatusNotifierWatcher
    /usr/bin/python3 -m dbusmock -l "$WORK/watcher.log" --session $service /StatusNotifierWatcher $service \
        >"$WORK/watcher.out" 2>&1 &
    remember $!
    mock() { dbus-send --session --print-reply --dest=$service /StatusNotifierWatcher "$@" >/dev/null 2>&1; }
    wait_until 20 mock org.freedesktop.DBus.Peer.Ping || die "the watcher stand-in did not start"
    mock org.freedesktop.DBus.Mock.AddProperty string:$service string:IsStatusNotifierHostRegistered \
        variant:boolean:true &&
        mock org.freedesktop.DBus.Mock.AddProperty string:$service string:ProtocolVersion variant:int32:0 &&
        mock org.freedesktop.DBus.Mock.AddMethod string:$service string:RegisterStatusNotifierItem string:s \
            string: string: || die "the watcher stand-in took no methods"
}

# Cases side by side: run_case NAME runs `setup`, then `case_NAME`, in a subshell of its own with its own
# processes and folder; on a failure it calls `case_failed`, when the test defines it, to show what the
# case left. Its report goes to $WORK/NAME.log; finish_cases waits for every case, prints the reports and
# finishes the test.
CASES=()
CASE_PIDS=()
run_case() {
    (
        CASE=$1
        trap 'exit 130' INT TERM
        PIDS=()
        FAILS=0
        WORK="$WORK/$CASE.work" # left to the case's own cleanup
        mkdir -p "$WORK"
        [ -n "${ORVANTA_TEST_SHOTS:-}" ] && ORVANTA_TEST_SHOTS="$ORVANTA_TEST_SHOTS/$CASE"
        trap cleanup EXIT
        setup
        "case_$CASE"
        ((FAILS > 0)) && declare -F case_failed >/dev/null && case_failed
        exit $((FAILS > 0))
    ) >"$WORK/$1.log" 2>&1 &
    CASES+=("$1")
    CASE_PIDS+=($!)
    known $!
    trap end_cases EXIT
}
# At the test's end, each case still running is ended first (it ends what it started), then the rest.
end_cases() {
    local p
    for p in "${CASE_PIDS[@]}"; do signal_known TERM "$p"; done
    for p in "${CASE_PIDS[@]}"; do
        timeout 60 tail --pid="$p" -f /dev/null || signal_known KILL "$p"
    done
    cleanup
}
finish_cases() {
    local i code failed
    for i in "${!CASES[@]}"; do
        wait "${CASE_PIDS[i]}"
        code=$?
        cat "$WORK/${CASES[i]}.log"
        failed=$(grep -c '^FAIL ' "$WORK/${CASES[i]}.log")
        FAILS=$((FAILS + failed))
        if [ "$code" != 0 ] && [ "$failed" = 0 ]; then
            fail "${CASES[i]}: the case ended early (exit $code)"
        fi
    done
    finish
}

# away_text_agrees TEXT LEAVE BACK [TITLE]: whether TEXT is the question about time away, "You were away
# from A to B (LENGTH) while TITLE was running.", for the moments LEAVE and BACK (UTC seconds), each
# allowed two seconds either way, its times in the local time of the C locale, and its length the span
# between the times it shows. Under two minutes the times show their seconds and the length is told to the
# second ("1 minute 5 seconds"); from two minutes on they are hours and minutes and the length the minutes
# between them. Prints what is wrong when it is not.
away_text_agrees() {
    local text=$1 leave=$2 back=$3 title=${4:-} d from to length seconds shown_from shown_to
    local pattern="^You were away from ([0-9]{2}:[0-9]{2}(:[0-9]{2})?) to ([0-9]{2}:[0-9]{2}(:[0-9]{2})?) \\(([^)]*)\\) while (.*) was running\\.$"
    [[ "$text" =~ $pattern ]] || { echo "not the question: '$text'"; return 1; }
    from=${BASH_REMATCH[1]} to=${BASH_REMATCH[3]} length=${BASH_REMATCH[5]}
    [ -z "$title" ] || [ "${BASH_REMATCH[6]}" = "$title" ] || { echo "another title: '$text'"; return 1; }
    local form=%H:%M
    [ -n "${BASH_REMATCH[2]}" ] && form=%H:%M:%S
    for d in -2 -1 0 1 2; do
        [ "$(date -d "@$((leave + d))" +$form)" = "$from" ] && shown_from=$((leave + d))
        [ "$(date -d "@$((back + d))" +$form)" = "$to" ] && shown_to=$((back + d))
    done
    [ -n "$shown_from" ] && [ -n "$shown_to" ] || {
        echo "times other than about $(date -d "@$leave" +%T) to $(date -d "@$back" +%T): '$text'"
        return 1
    }
    if [ "$form" = %H:%M:%S ]; then
        seconds=$((shown_to - shown_from))
        local m=$((seconds / 60)) s=$((seconds % 60)) mt st
        mt="$m minute$( ((m == 1)) || echo s)" st="$s second$( ((s == 1)) || echo s)"
        if ((seconds >= 120)); then
            echo "times to the second for two minutes or more: '$text'"
            return 1
        elif ((m == 0)); then
            [ "$length" = "$st" ] || { echo "a length other than '$st': '$text'"; return 1; }
        elif ((s == 0)); then
            [ "$length" = "$mt" ] || { echo "a length other than '$mt': '$text'"; return 1; }
        else
            [ "$length" = "$mt $st" ] || { echo "a length other than '$mt $st': '$text'"; return 1; }
        fi
    else
        local m=$(((shown_to / 60) - (shown_from / 60)))
        ((m >= 2)) || { echo "times to the minute for less than two minutes: '$text'"; return 1; }
        [ "$length" = "$m minutes" ] || { echo "a length other than '$m minutes': '$text'"; return 1; }
    fi
}
