#!/bin/bash
# One running copy per data folder, as a careless or a hostile user meets it: a runtime folder that
# another user took or that may not be written, a first copy that does not answer, a data folder removed
# while the program runs (again and again), a lock file that is a dangling link, starts from another
# session, and the same folder named two ways. A second start either brings the first
# copy's window forward or says on standard error that it could not, and never writes anything.
# usage: single_copy_test.sh PATH-TO-ORVANTA PATH-TO-X11_PROBE
APP=${1:?usage: $0 PATH-TO-ORVANTA PATH-TO-X11_PROBE}
PROBE=${2:?usage: $0 PATH-TO-ORVANTA PATH-TO-X11_PROBE}
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
start_xvfb
start_tray

# The environment of the program's starts beyond the test's own (env arguments).
RUNENV=()

# first NAME: two projects, the window hidden at start; starts the program on $WORK/NAME.
first() {
    DATA="$WORK/$1/orvanta"
    mkdir -p "$DATA"
    printf 'Report\r\n36000 100 3\r\nClient\r\n3600 1800 1\r\n' >"$DATA/ov.data"
    printf '[Hotkey]\r\nEnable=0\r\n[Main]\r\nDisplayFormOnLoad=0\r\nselected=0\r\n' >"$DATA/ovconf"
    env "${RUNENV[@]}" XDG_DATA_HOME="$WORK/$1" "$APP" >"$WORK/$1.out" 2>"$WORK/$1.err" &
    APP_PID=$!
    remember "$APP_PID"
    wait_until 20 handles_sigterm "$APP_PID" && wait_until 20 has_tray_icon || fail "$1: the program never became ready"
    STAMP=$(files_stamp)
}
# second HOME [OUT]: a second start on the data home HOME, waited for; sets RC.
second() {
    env "${RUNENV[@]}" XDG_DATA_HOME="$1" timeout 30 "$APP" >"${2:-$WORK/second.out}" 2>&1
    RC=$?
}
# The data folder's files: names, sizes and change times.
files_stamp() { stat -c '%n %s %Z' "$DATA"/* 2>/dev/null; }
untouched() { [ "$(files_stamp)" = "$STAMP" ]; }
one_icon() { [ "$(tray_icons | wc -l)" = 1 ]; }
said() { grep -q "$1" "$2"; }
gave_up() { [ "$RC" != 0 ] && [ "$RC" != 124 ]; } # a non-zero code of its own, not timeout's
# Process $1 has a socket open: a second start has one only to ask the first copy.
knocking() { [ -n "$(find "/proc/$1/fd" -lname 'socket:*' 2>/dev/null)" ]; }

# --- Another user took the name of the program's folder in the temporary folder ---
if [ "$(id -u)" = 0 ]; then
    mkdir -m 1777 "$WORK/tmp"
    theirs="$WORK/tmp/orvanta-$(id -u)"
    # As "nobody": the folder, and in it a listening socket under every name the program might knock on.
    setpriv --reuid=65534 --regid=65534 --clear-groups mkdir -m 777 "$theirs"
    setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 -c "
import socket, sys, time
socks = []
for name in ['orvanta.socket'] + ['orvanta-%016x.socket' % i for i in range(4)]:
    s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1] + '/' + name); s.listen(0); socks.append(s)
print('ready', flush=True)
time.sleep(600)" "$theirs" >"$WORK/theirs.out" 2>&1 &
    remember $!
    wait_until 10 grep -q ready "$WORK/theirs.out"
    RUNENV=(-u XDG_RUNTIME_DIR TMPDIR="$WORK/tmp")
    first taken
    check "taken: the first start runs and says why no second start can reach it" \
        wait_until 10 said "belongs to another user" "$WORK/taken.err"
    check "taken: nothing of the program's own in the other user's folder" \
        [ -z "$(find "$theirs" -user "$(id -u)")" ]
    second "$WORK/taken"
    check "taken: a second start fails with a non-zero code" gave_up
    check "taken: and says so" said "did not answer" "$WORK/second.out"
    check "taken: there is still one copy" one_icon
    check "taken: the second start wrote nothing" untouched
    end_with TERM "$APP_PID"
    check "taken: the first copy ends in order" [ "$RC" = 0 ]
else
    echo "skipped (needs root for a second user): another user took the program's temporary folder"
fi

# --- XDG_RUNTIME_DIR that may not be written (another user's after su without -, else read-only) ---
mkdir -m 500 "$WORK/runtime-ro"
if [ "$(id -u)" = 0 ]; then chmod 700 "$WORK/runtime-ro" && chown 65534:65534 "$WORK/runtime-ro"; fi
mkdir -m 1777 "$WORK/tmp-ro"
RUNENV=(XDG_RUNTIME_DIR="$WORK/runtime-ro" TMPDIR="$WORK/tmp-ro")
first readonly
check "read-only runtime: the program's own folder is made private" \
    [ "$(stat -c %a "$WORK/tmp-ro/orvanta-$(id -u)")" = 700 ]
second "$WORK/readonly"
check "read-only runtime: the second start hands over with code 0" [ "$RC" = 0 ]
check "read-only runtime: the first copy shows its window" wait_until 10 visible
check "read-only runtime: one copy" one_icon
end_with TERM "$APP_PID"
RUNENV=()

# --- A first copy that does not answer (stopped): the second start's wait is bounded and ends on a signal ---
first stopped
kill -STOP "$APP_PID"
XDG_DATA_HOME="$WORK/stopped" "$APP" >"$WORK/waiting.out" 2>&1 &
waiting=$!
remember "$waiting"
check "stopped: a second start knocks at the first copy's socket" wait_until 10 knocking "$waiting"
sleep 1 # and a second later still waits
check "stopped: a second start waits for the first copy's answer" kill -0 "$waiting"
kill -TERM "$waiting"
check "stopped: SIGTERM ends a waiting second start at once" timeout 3 tail --pid="$waiting" -f /dev/null
wait "$waiting"
check "stopped: with code 0" [ $? = 0 ]
second "$WORK/stopped"
check "stopped: without a signal the second start gives up with a non-zero code" gave_up
check "stopped: and says so" said "did not answer" "$WORK/second.out"
kill -CONT "$APP_PID"
check "stopped: neither second start wrote anything" untouched
end_with TERM "$APP_PID"
check "stopped: the first copy ends in order" [ "$RC" = 0 ]

# --- The data folder removed while the program runs ---
first removed
rm -rf "$WORK/removed/orvanta"
check "removed: the first copy makes the folder again at once" wait_until 5 test -e "$DATA/orvanta.lock"
XDG_DATA_HOME="$WORK/removed" "$APP" >"$WORK/second.out" 2>&1 &
again=$!
remember "$again"
timeout 10 tail --pid="$again" -f /dev/null
check "removed: the first copy shows its window" wait_until 10 visible
check "removed: one copy" one_icon
end_with TERM "$APP_PID"
check "removed: the first copy ends in order" [ "$RC" = 0 ]
end_with TERM "$again" # the second start, had it become a second copy, would end last
check "removed: the second start handed over with code 0" [ "$RC" = 0 ]
check "removed: its table is saved in the folder made again" \
    [ "$(cat "$DATA/ov.data")" = "$(printf 'Report\r\n36000 100 3\r\nClient\r\n3600 1800 1\r\n')" ]
check "removed: the folder is private again" [ "$(stat -c %a "$DATA")" = 700 ]

# --- orvanta.lock a dangling link, then the data folder removed again and again, and made again at once
#     by someone else; between them starts from another session (another runtime folder: only the data
#     folder is shared) ---
mkdir -p "$WORK/again/orvanta"
ln -s "$WORK/nowhere/orvanta.lock" "$WORK/again/orvanta/orvanta.lock"
mkdir -m 700 "$WORK/runtime-other"
# other_session: a second start on the same data folder from another session; sets RC.
other_session() {
    RUNENV=(XDG_RUNTIME_DIR="$WORK/runtime-other")
    second "$WORK/again" "$WORK/other.out"
    RUNENV=()
}
plain_file() { [ -f "$1" ] && [ ! -L "$1" ]; }
first again
check "again: the link in place of orvanta.lock gives way to a file" plain_file "$DATA/orvanta.lock"
check "again: nothing is made where the link pointed" [ ! -e "$WORK/nowhere" ]
other_session
check "again: a start from another session does not run beside the first" gave_up
for round in 1 2 3; do
    check "again $round: the folder is removed" rm -rf "$DATA"
    check "again $round: the first copy makes the removed folder again" wait_until 5 test -e "$DATA/orvanta.lock"
    check "again $round: the folder is removed and made again at once" sh -c 'rm -rf "$1" && mkdir -p "$1"' sh "$DATA"
    check "again $round: the first copy guards the folder made again at once" \
        wait_until 5 test -e "$DATA/orvanta.lock"
done
other_session
check "again: after the removals, a start from another session does not run beside the first" gave_up
check "again: and says that another Orvanta keeps the folder" said "another Orvanta keeps" "$WORK/other.out"
check "again: one copy" one_icon
end_with TERM "$APP_PID"
check "again: the first copy ends in order" [ "$RC" = 0 ]
check "again: its table is saved in the folder there now" \
    [ "$(cat "$DATA/ov.data")" = "$(printf 'Report\r\n36000 100 3\r\nClient\r\n3600 1800 1\r\n')" ]

# --- The same folder named two ways ---
ln -s "$WORK/named" "$WORK/link"
for home in "$WORK/named/" "$WORK//named" "$WORK/link"; do
    first named
    second "$home"
    check "named $home: the second start hands over with code 0" [ "$RC" = 0 ]
    check "named $home: the first copy shows its window" wait_until 10 visible
    check "named $home: one copy" one_icon
    end_with TERM "$APP_PID"
done

finish
