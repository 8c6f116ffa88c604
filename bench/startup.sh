#!/bin/bash
# Start-up and idle benchmark of the real program, beside a bare Qt Widgets window built in the same tree
# (the floor), under its own X server:
#  - the time from exec to the main window being mapped (first_map waits for the MapNotify) and the
#    resident memory 3 s later, several rounds each, medians and ranges; Orvanta with 1,000 projects;
#  - voluntary context switches over 60 s idle with the window hidden, Orvanta beside the floor;
#  - the same over 30 s while a session runs.
# usage: bench/startup.sh [BUILD-DIR] [ROUNDS]
BUILD=$(realpath "${1:-build}")
ROUNDS=${2:-7}
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../tests/desktop/lib.sh"
start_xvfb
export LC_ALL=C.UTF-8

make_data() { # make_data NAME DISPLAY-AT-START
    local folder="$WORK/$1/orvanta"
    mkdir -p "$folder"
    awk 'BEGIN { for (i = 1; i <= 1000; i++) printf "Project number %d of the benchmark\r\n%d %d %d\r\n", i, (i % 40) * 1800, i * 137, i % 50 }' \
        >"$folder/ov.data"
    printf '[Main]\r\nDisplayFormOnLoad=%s\r\nselected=0\r\n' "$2" >"$folder/ovconf"
}
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
switches() { awk '/^voluntary_ctxt_switches:/ {print $2}' "/proc/$1/status"; }
stop() { kill -TERM "$1" 2>/dev/null; timeout 10 tail --pid="$1" -f /dev/null || kill -KILL "$1" 2>/dev/null; }
# median and range of the numbers on standard input
summary() { sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
    printf "median %s, range %s to %s (%d rounds)", m, v[1], v[NR], NR }'; }

make_data shown 1
: >"$WORK/orvanta.times"; : >"$WORK/orvanta.rss"; : >"$WORK/floor.times"; : >"$WORK/floor.rss"
for ((round = 1; round <= ROUNDS; round++)); do
    for who in orvanta floor; do
        if [ $who = orvanta ]; then
            read -r ms pid < <(XDG_DATA_HOME="$WORK/shown" "$BUILD/bench/first_map" orvanta "$BUILD/orvanta")
        else
            read -r ms pid < <("$BUILD/bench/first_map" floor_window "$BUILD/bench/floor_window")
        fi
        sleep 3
        echo "$ms" >>"$WORK/$who.times"
        rss_kb "$pid" >>"$WORK/$who.rss"
        stop "$pid"
    done
done
echo "Time from exec to the main window mapped, ms:"
echo "  Orvanta (1,000 projects): $(summary <"$WORK/orvanta.times")"
echo "  floor (bare Qt window):   $(summary <"$WORK/floor.times")"
echo "Resident memory 3 s after the mapping, kB:"
echo "  Orvanta (1,000 projects): $(summary <"$WORK/orvanta.rss")"
echo "  floor (bare Qt window):   $(summary <"$WORK/floor.rss")"

# Idle, window hidden, no session: both processes over the same 60 s.
make_data hidden 0
XDG_DATA_HOME="$WORK/hidden" "$BUILD/orvanta" >/dev/null 2>&1 &
app=$!
PIDS+=("$app")
"$BUILD/bench/floor_window" --hidden >/dev/null 2>&1 &
floor=$!
PIDS+=("$floor")
sleep 5
a0=$(switches $app) f0=$(switches $floor)
sleep 60
echo "Voluntary context switches over 60 s idle, window hidden:"
echo "  Orvanta: $(($(switches $app) - a0))   floor: $(($(switches $floor) - f0))"
stop $app
stop $floor

# A running session: one wake-up a second is the goal.
read -r ms app < <(XDG_DATA_HOME="$WORK/shown" "$BUILD/bench/first_map" orvanta "$BUILD/orvanta")
PIDS+=("$app")
wait_until 10 window_viewable Orvanta
win=$(xdotool search --onlyvisible --name '^Orvanta$' | head -n1)
xdotool windowfocus --sync "$win" key ctrl+s
sleep 3
a0=$(switches $app)
sleep 30
echo "Voluntary context switches over 30 s of a running session (window shown): $(($(switches $app) - a0))"
stop $app
