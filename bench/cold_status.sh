#!/bin/bash
# The commands that read the files while Orvanta is not running, on a data file of 10,000 projects and
# a journal of a year, beside `cat` of the same data file: the median wall time of each, in ms.
# usage: bench/cold_status.sh [BUILD-DIR] [ROUNDS]
set -uo pipefail
BUILD=$(realpath "${1:-build}")
ROUNDS=${2:-41}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/data/orvanta" "$WORK/run"
chmod 700 "$WORK/run"
export XDG_DATA_HOME="$WORK/data" XDG_RUNTIME_DIR="$WORK/run" TZ=UTC
unset DBUS_SESSION_BUS_ADDRESS
python3 - "$WORK/data/orvanta" <<'PY'
import sys, random
folder = sys.argv[1]
random.seed(1)
with open(folder + "/ov.data", "wb") as f:
    for i in range(10000):
        f.write(b"Project %05d of the year\r\n%d %d %d\r\n" % (i, random.randint(0, 360000), random.randint(0, 360000), random.randint(0, 500)))
# A year of sessions, four a working day, in one machine's journal.
with open(folder + "/journal-bench-00000000.tsv", "wb") as f:
    f.write(b"written\tkind\tsession\tstart\tend\tseconds\tbefore\ttitle\n")
    day = 1767225600  # 2026-01-01T00:00:00Z
    n = 0
    for d in range(365):
        for s in range(4):
            start = day + d * 86400 + 8 * 3600 + s * 7200
            end = start + 5400
            fmt = lambda t: __import__("time").strftime("%Y-%m-%dT%H:%M:%S+00:00", __import__("time").gmtime(t))
            f.write(b"%s\tend\t%016x\t%s\t%s\t5400\t0\tProject %05d of the year\n" % (
                __import__("time").strftime("%Y-%m-%dT%H:%M:%SZ", __import__("time").gmtime(end)).encode(),
                n, fmt(start).encode(), fmt(end).encode(), random.randint(0, 9999)))
            n += 1
PY
median() { sort -n | awk '{a[NR] = $1} END {printf "%.1f", (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
timed() { # timed COMMAND...: the median of ROUNDS runs, in ms
    local round start
    for ((round = 0; round < ROUNDS; round++)); do
        start=${EPOCHREALTIME/./}
        "$@" >/dev/null 2>&1
        echo $(((${EPOCHREALTIME/./} - start)))
    done | median | awk '{printf "%.1f", $1 / 1000}'
}
echo "10,000 projects ($(stat -c %s "$WORK/data/orvanta/ov.data") bytes), 1,460 sessions; medians of $ROUNDS runs, ms"
echo "cat ov.data:                     $(timed cat "$WORK/data/orvanta/ov.data")"
echo "orvanta status:                  $(timed "$BUILD/orvanta" status)   (goal: 50)"
echo "orvanta status --format waybar:  $(timed "$BUILD/orvanta" status --format waybar)"
echo "orvanta projects --format json:  $(timed "$BUILD/orvanta" projects --format json)"
echo "orvanta report --from 2026-01-01 --to 2026-12-31 --by month: $(timed "$BUILD/orvanta" report --from 2026-01-01 --to 2026-12-31 --by month)"
echo "orvanta --version:               $(timed "$BUILD/orvanta" --version)"
