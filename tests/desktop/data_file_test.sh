#!/bin/bash
# The real program finds its data folder, loads the data file and writes it back when a signal ends it.
# usage: data_file_test.sh PATH-TO-ORVANTA [PATH-TO-X11_PROBE]   (the probe is looked for in the program's
# build folder when not given)
APP=${1:?usage: $0 PATH-TO-ORVANTA [PATH-TO-X11_PROBE]}
PROBE=${2:-$(dirname "$APP")/tests/x11_probe}
HERE=$(cd "$(dirname "$0")" && pwd)
FIXTURES="$HERE/../model/fixtures"
source "$HERE/lib.sh"
[ -x "$PROBE" ] || die "no x11_probe at $PROBE"
start_xvfb

# run_app NAME: starts the program with its data under $WORK/NAME; sets APP_PID
run_app() {
    XDG_DATA_HOME="$WORK/$1" HOME="$WORK/home" "$APP" >"$WORK/$1.out" 2>"$WORK/$1.err" &
    APP_PID=$!
    remember "$APP_PID"
    wait_until 20 handles_sigterm "$APP_PID" || fail "$1: program never became ready"
}

same_bytes() { cmp -s "$1" "$2"; }
written_empty() { [ -f "$1" ] && [ ! -s "$1" ]; }
# Process $1 used less than half a second of processor time in the next second (it does not spin).
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
idle_for_a_second() {
    local before
    before=$(cpu_ticks "$1")
    sleep 1
    (($(cpu_ticks "$1") - before < $(getconf CLK_TCK) / 2))
}
mode_of() { stat -c %a "$1"; }

# First start: the folder is created privately and an empty table is written at the end.
run_app fresh
check "first start creates the folder with mode 700" [ "$(mode_of "$WORK/fresh/orvanta")" = 700 ]
check "no data or settings file before the end" [ -z "$(ls -A "$WORK/fresh/orvanta" | grep -vx orvanta.lock)" ]
end_with TERM "$APP_PID"
check "SIGTERM ends with code 0" [ "$RC" = 0 ]
check "empty table written as an empty file" written_empty "$WORK/fresh/orvanta/ov.data"

# Each end signal writes the table back in the file's own form: CR LF lines, decimal numbers.
for sig in TERM INT HUP; do
    mkdir -p "$WORK/$sig/orvanta"
    cp "$FIXTURES/unix_lines.data" "$WORK/$sig/orvanta/ov.data"
    run_app "$sig"
    end_with "$sig" "$APP_PID"
    check "SIG$sig ends with code 0" [ "$RC" = 0 ]
    printf 'Alpha\r\n3600 120 2\r\nCaf\xe9 \xc3\xa9t\xc3\xa9\r\n16 -5 0\r\n' >"$WORK/expected"
    check "SIG$sig writes the table back" same_bytes "$WORK/$sig/orvanta/ov.data" "$WORK/expected"
done

# A damaged file: the error box is shown; the end keeps the original beside the partial table.
mkdir -p "$WORK/damaged/orvanta"
cp "$FIXTURES/bad_number.data" "$WORK/damaged/orvanta/ov.data"
run_app damaged
check "error box shown for a damaged file" wait_until 20 box_shown
end_with TERM "$APP_PID"
check "SIGTERM during the error box ends with code 0" [ "$RC" = 0 ]
printf 'Alpha\r\n3600 120 2\r\n' >"$WORK/expected"
check "records read before the damage are written" same_bytes "$WORK/damaged/orvanta/ov.data" "$WORK/expected"
kept=("$WORK"/damaged/orvanta/ov.data.damaged-*)
check "the damaged file is kept as it was" same_bytes "${kept[0]}" "$FIXTURES/bad_number.data"

# A title of ten million bytes: the window answers at once, and the title is written back whole.
mkdir -p "$WORK/huge/orvanta"
{ head -c 10000000 /dev/zero | tr '\0' 'T'; printf '\r\n0 0 0\r\nSmall\r\n0 0 0\r\n'; } >"$WORK/huge/orvanta/ov.data"
cp "$WORK/huge/orvanta/ov.data" "$WORK/expected"
run_app huge
check "a title of ten million bytes: the window shows" wait_until 20 visible
check "a title of ten million bytes: the program has read the events of the window's showing" \
    caught_up "$(main_window)"
check "a title of ten million bytes: the program is idle once its window shows" idle_for_a_second "$APP_PID"
end_with TERM "$APP_PID"
check "a title of ten million bytes: the end is in order" [ "$RC" = 0 ]
check "a title of ten million bytes: written back byte for byte" same_bytes "$WORK/huge/orvanta/ov.data" "$WORK/expected"

# A folder that cannot be made: nothing is written anywhere.
mkdir -p "$WORK/blocked"
echo "not a folder" >"$WORK/blocked/orvanta"
run_app blocked
check "error box shown when the folder cannot be made" wait_until 20 box_shown
end_with TERM "$APP_PID"
check "SIGTERM after a failed folder step ends with code 0" [ "$RC" = 0 ]
check "nothing written after a failed folder step" [ "$(ls -A "$WORK/blocked")" = orvanta ]

finish
