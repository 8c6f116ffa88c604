#!/bin/bash
# Start-up, wake-up and memory benchmark of the real program, beside two floors built in the same tree, on
# its own X server with a tray host (trayer) and a session bus of its own:
#  - the bare floor: a Qt Widgets window of the main window's size, nothing else;
#  - the text floor: the same window showing one line of text, and a tray icon.
# It reports
#  1. the time from exec to the main window being mapped (first_map waits for the MapNotify) and the
#     resident memory 3 s later, several rounds each, medians and ranges, Orvanta with 1,000 projects;
#     the goal: within 1.15 times the text floor's time and 1.1 times its memory;
#  2. the wake-ups over 60 s: idle with the window hidden, a running session with the window hidden (the
#     goal: at most one a minute, the minute save) and shown (one a second), beside the text floor hidden.
#     The voluntary context switches of all threads are sampled five times a second: a wake-up is a sample
#     in which they grew (one wake-up may switch several times: a save waits for the disk, the D-Bus
#     thread sends the status line, the folder watch sees the save);
#  3. the resident memory per project of a table of 1,000,000 projects shown in the window, beyond the
#     titles' bytes (the goal: at most 100 bytes), and the time its load (until the window is mapped)
#     and a save (a project added from the command line) take beyond those of an empty table, beside 3
#     times `cp` + `sync` of the same file.
# usage: bench/startup.sh [BUILD-DIR] [ROUNDS]
BUILD=$(realpath "${1:-build}")
ROUNDS=${2:-9}
HERE=$(cd "$(dirname "$0")" && pwd)
PROBE="$BUILD/tests/x11_probe"
source "$HERE/../tests/desktop/lib.sh"
start_xvfb
start_tray
dbus-daemon --session --fork --print-pid --print-address >"$WORK/bus" || die "no session bus (dbus-daemon)"
{ read -r DBUS_SESSION_BUS_ADDRESS && read -r bus_pid; } <"$WORK/bus"
PIDS+=("$bus_pid")
export DBUS_SESSION_BUS_ADDRESS LC_ALL=C.UTF-8

# make_data NAME PROJECTS DISPLAY-AT-START: a data folder of its own, the hotkey off (copies run side by side)
make_data() {
    local folder="$WORK/$1/orvanta"
    mkdir -p "$folder"
    awk -v n="$2" 'BEGIN { for (i = 1; i <= n; i++)
        printf "Project number %d of the benchmark\r\n%d %d %d\r\n", i, (i % 40) * 1800, i * 137, i % 50 }' \
        >"$folder/ov.data"
    printf '[Hotkey]\r\nEnable=0\r\n[Main]\r\nDisplayFormOnLoad=%s\r\nselected=0\r\n' "$3" >"$folder/ovconf"
}
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
# The voluntary context switches of all the threads of process $1.
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches:/ {n += $2} END {print n}'; }
# wakeups PID SECONDS: "WAKE-UPS SWITCHES" of process PID over the next SECONDS.
wakeups() {
    local first last now woke=0 i
    first=$(switches "$1")
    last=$first
    for ((i = 0; i < $2 * 5; i++)); do
        sleep 0.2
        now=$(switches "$1")
        ((now > last)) && woke=$((woke + 1))
        last=$now
    done
    echo "$woke $((last - first))"
}
stop() { kill -TERM "$1" 2>/dev/null; timeout 60 tail --pid="$1" -f /dev/null || kill -KILL "$1" 2>/dev/null; }
# median and range of the numbers on standard input
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
summary() { sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
    printf "median %s, range %s to %s (%d rounds)", m, v[1], v[NR], NR }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v r="$1" -v g="$2" 'BEGIN { print (r <= g) ? "met" : "NOT met" }'; }
orvanta() { XDG_DATA_HOME="$WORK/$1" "$BUILD/orvanta" "${@:2}"; }

# 1. Start-up and memory, the three side by side in each round.
make_data shown 1000 1
declare -A COMMAND=([orvanta]="$BUILD/orvanta" [text_floor]="$BUILD/bench/text_floor"
    [floor_window]="$BUILD/bench/floor_window")
for who in orvanta text_floor floor_window; do : >"$WORK/$who.times"; : >"$WORK/$who.rss"; done
for ((round = 1; round <= ROUNDS; round++)); do
    for who in orvanta text_floor floor_window; do
        read -r ms pid < <(XDG_DATA_HOME="$WORK/shown" "$BUILD/bench/first_map" "$who" "${COMMAND[$who]}")
        sleep 3
        echo "$ms" >>"$WORK/$who.times"
        rss_kb "$pid" >>"$WORK/$who.rss"
        stop "$pid"
    done
done
time_ratio=$(ratio "$(median <"$WORK/orvanta.times")" "$(median <"$WORK/text_floor.times")")
rss_ratio=$(ratio "$(median <"$WORK/orvanta.rss")" "$(median <"$WORK/text_floor.rss")")
echo "1. Start-up, with a tray host and a session bus"
echo "   Time from exec to the main window mapped, ms:"
echo "     Orvanta (1,000 projects): $(summary <"$WORK/orvanta.times")"
echo "     text floor:               $(summary <"$WORK/text_floor.times")"
echo "     bare floor:               $(summary <"$WORK/floor_window.times")"
echo "   Resident memory 3 s after the mapping, kB:"
echo "     Orvanta (1,000 projects): $(summary <"$WORK/orvanta.rss")"
echo "     text floor:               $(summary <"$WORK/text_floor.rss")"
echo "     bare floor:               $(summary <"$WORK/floor_window.rss")"
echo "   Time: $time_ratio x the text floor (goal 1.15: $(verdict "$time_ratio" 1.15));" \
    "memory: $rss_ratio x (goal 1.1: $(verdict "$rss_ratio" 1.1))"

# 2. Wake-ups over the same 60 s: three copies, each on its own data folder, and the text floor.
make_data idle 1000 0
make_data hidden 1000 0
make_data running 1000 1
for state in idle hidden running; do
    XDG_DATA_HOME="$WORK/$state" "$BUILD/orvanta" >/dev/null 2>&1 &
    declare "pid_$state=$!"
    PIDS+=("$!")
done
"$BUILD/bench/text_floor" --hidden >/dev/null 2>&1 &
pid_floor=$!
PIDS+=("$pid_floor")
for state in hidden running; do
    wait_until 15 eval "orvanta $state start >/dev/null 2>&1" || die "no session started ($state)"
done
sleep 5
for who in idle hidden running floor; do wakeups "$(eval echo \$pid_$who)" 60 >"$WORK/$who.wakes" & done
wait_until 70 eval '[ "$(cat "$WORK"/*.wakes | wc -l)" -eq 4 ]'
for who in idle hidden running floor; do read -r "woke_$who" "switched_$who" <"$WORK/$who.wakes"; done
echo "2. Wake-ups over 60 s (voluntary context switches in brackets)"
echo "   idle, no session, window hidden:   $woke_idle ($switched_idle); text floor, hidden: $woke_floor" \
    "($switched_floor)"
echo "   a session running, window hidden: $woke_hidden ($switched_hidden); goal: at most 1 beyond the" \
    "floor's: $(awk -v n="$woke_hidden" -v f="$woke_floor" 'BEGIN { print (n <= f + 1) ? "met" : "NOT met" }')"
echo "   a session running, window shown:  $woke_running ($switched_running); one a second"
for who in idle hidden running floor; do stop "$(eval echo \$pid_$who)"; done

# 3. A table of 1,000,000 projects in the window, beside an empty one.
make_data million 1000000 1
make_data empty 0 1
file="$WORK/million/orvanta/ov.data"
titles=$(awk 'NR % 2 == 1 { n += length($0) - 1 } END { print n }' "$file")
: >"$WORK/cp.times"
for round in 1 2 3; do
    rm -f "$WORK/copy"
    start=$(now_ms)
    cp "$file" "$WORK/copy" && sync "$WORK/copy"
    echo $(($(now_ms) - start)) >>"$WORK/cp.times"
done
for who in million empty; do
    : >"$WORK/$who.map"; : >"$WORK/$who.rss"; : >"$WORK/$who.save"
    for round in 1 2 3; do
        read -r ms pid < <(XDG_DATA_HOME="$WORK/$who" "$BUILD/bench/first_map" orvanta "$BUILD/orvanta")
        sleep 3
        echo "$ms" >>"$WORK/$who.map"
        rss_kb "$pid" >>"$WORK/$who.rss"
        start=$(now_ms)
        orvanta "$who" add "One more project" >/dev/null || die "no project added"
        echo $(($(now_ms) - start)) >>"$WORK/$who.save"
        stop "$pid"
    done
done
cp_ms=$(median <"$WORK/cp.times")
per_project=$(awk -v m="$(median <"$WORK/million.rss")" -v e="$(median <"$WORK/empty.rss")" -v t="$titles" \
    'BEGIN { printf "%.0f", ((m - e) * 1024 - t) / 1000000 }')
load_ms=$(awk -v m="$(median <"$WORK/million.map")" -v e="$(median <"$WORK/empty.map")" 'BEGIN { print m - e }')
save_ms=$(($(median <"$WORK/million.save") - $(median <"$WORK/empty.save")))
echo "3. A table of 1,000,000 projects ($(stat -c %s "$file") bytes, $titles bytes of titles)"
echo "   resident memory, kB: $(median <"$WORK/million.rss") beside $(median <"$WORK/empty.rss") with no project"
echo "   bytes per project beyond its title: $per_project (goal 100:" \
    "$(verdict "$per_project" 100))"
echo "   load (the mapping, beside an empty table): $load_ms ms; save (a project added, beside an" \
    "empty table): $save_ms ms; 3 x (cp + sync): $((3 * cp_ms)) ms"
