#!/bin/bash
# A data file whose first title is ten million bytes on one line, under its own X server: the time from
# exec to the main window mapped, the processor time the program used by 3 s after that (an idle program
# has used its start-up's share only), and the time a second start takes to have the window shown.
# usage: bench/long_title.sh [BUILD-DIR] [ROUNDS]
BUILD=$(realpath "${1:-build}")
ROUNDS=${2:-5}
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../tests/desktop/lib.sh"
start_xvfb

mkdir -p "$WORK/long/orvanta"
{ head -c 10000000 /dev/zero | tr '\0' 'T'; printf '\r\n0 0 0\r\nSmall\r\n0 0 0\r\n'; } >"$WORK/long/orvanta/ov.data"
printf '[Hotkey]\r\nEnable=0\r\n' >"$WORK/long/orvanta/ovconf"
ticks=$(getconf CLK_TCK)
for ((round = 1; round <= ROUNDS; round++)); do
    read -r ms pid < <(XDG_DATA_HOME="$WORK/long" "$BUILD/bench/first_map" orvanta "$BUILD/orvanta")
    sleep 3
    cpu=$(awk -v t="$ticks" '{printf "%.2f", ($14 + $15) / t}' "/proc/$pid/stat")
    start=$(date +%s%N)
    XDG_DATA_HOME="$WORK/long" timeout 60 "$BUILD/orvanta" >/dev/null 2>&1
    rc=$?
    echo "mapped after $ms ms; $cpu s of processor time 3 s later; a second start took" \
        "$((($(date +%s%N) - start) / 1000000)) ms (code $rc)"
    kill -TERM "$pid"
    timeout 60 tail --pid="$pid" -f /dev/null
done
