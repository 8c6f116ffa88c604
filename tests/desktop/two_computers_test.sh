#!/bin/bash
# Two machines keep one data folder in step through Syncthing, each with Orvanta running on it. Every case
# ends with both folders in step and checked against the truth the test keeps: each project's time used
# is what the table held at the start (or what a hand edit set) plus every second logged on either
# machine, and its sessions are as many as were run; both machines' ov.data are the same bytes, `projects`
# lists them and `report` gives the journals' seconds; no sync-conflict copy of a file of the program is
# left behind. The cases:
#   1. both running at once, sessions on one project on both and on two others, with a switch;
#   2. the machines offline: each logs on one project and one adds a project, then online again;
#   3. both quit in the same second, then both start again;
#   4. a project deleted on one while the other logged on it offline: it comes back with all its time;
#   5. one killed (SIGKILL) a minute into a session, then started again;
#   6. ov.data edited by hand while no copy runs; both start again and keep the edited time.
# Each machine is a mount namespace of its own with its own /etc/machine-id (so its own journal), X server,
# home and XDG folders; the Syncthing instances run on loopback alone. Needs root and syncthing.
# usage: two_computers_test.sh PATH-TO-ORVANTA PATH-TO-X11_PROBE
APP=${1:?usage: $0 PATH-TO-ORVANTA PATH-TO-X11_PROBE}
PROBE=${2:?usage: $0 PATH-TO-ORVANTA PATH-TO-X11_PROBE}
if [ "$(id -u)" != 0 ]; then
    echo "skipped: two machines on one host need mount namespaces of their own (root)"
    exit 77
fi
if ! command -v syncthing >/dev/null; then
    echo "skipped: syncthing is not installed"
    exit 77
fi
if ! unshare -m true 2>/dev/null; then
    echo "skipped: no mount namespace can be made here (unshare -m failed)"
    exit 77
fi
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
source "$HERE/sync_lib.sh"
export TZ=UTC LC_ALL=C.UTF-8 LANG=C.UTF-8
unset DBUS_SESSION_BUS_ADDRESS # the commands reach each copy through its socket
BEGUN=$SECONDS

# --- Machines, copies and commands ---

# ov M ARGS...: a command of the program on machine M, given 5 s; sets RC, OUT, ERR and TOOK (ms). A
# command that took longer is ended by `timeout` (RC 124).
ov() {
    local m=$1 from
    shift
    # shellcheck disable=SC2178 # the command prefix of machine $m, an array
    local -n on="ON_$m"
    from=$(now_ms)
    timeout 5 "${on[@]}" "$APP" "$@" >"$SYNC/out" 2>"$SYNC/err"
    RC=$?
    TOOK=$(($(now_ms) - from))
    OUT=$(cat "$SYNC/out")
    ERR=$(cat "$SYNC/err")
    echo "$m \$ orvanta $* -> $RC in $TOOK ms${ERR:+: $ERR}" >>"$SYNC/transcript"
}
# ov_ok NAME M ARGS...: the command answers within 5 s with code 0.
ov_ok() {
    local name=$1
    shift
    ov "$@"
    check "$name: \`orvanta ${*:2}\` on $1 answers within 5 s, done (code $RC, $TOOK ms${ERR:+, $ERR})" \
        [ "$RC" = 0 ]
}
copy_answers() { ov "$1" stop && [ "$RC" = 0 ]; } # with nothing running, `stop` changes nothing
ended() { ! kill -0 "$1" 2>/dev/null; }

declare -A APP_PID OPEN_TITLE OPEN_FROM OPEN_TO
# launch M: Orvanta on machine M, ready for commands.
launch() {
    local m=$1
    # shellcheck disable=SC2178 # the command prefix of machine $m, an array
    local -n on="ON_$m"
    "${on[@]}" "$APP" >>"$WORK/$m.out" 2>>"$WORK/$m.err" &
    APP_PID[$m]=$!
    remember $!
    if wait_until 20 handles_sigterm "${APP_PID[$m]}" && wait_until 20 copy_answers "$m"; then
        ok "$m: Orvanta runs and takes commands"
    else
        local display=DISPLAY_$m
        DISPLAY=${!display} fail "$m: Orvanta never became ready (\`orvanta stop\`: code $RC${ERR:+, $ERR})"
        echo "the windows on $m's display:" >&2
        DISPLAY=${!display} xwininfo -root -tree 2>/dev/null | grep -E '^ +0x[0-9a-f]+ "' >&2
        # As someone at the machine would: the boxes are answered, and the copy gets its time again.
        answer_boxes "$m"
        check "$m: Orvanta takes commands once its boxes are answered" wait_until 20 copy_answers "$m"
    fi
}
# The boxes of Orvanta open on the display, the topmost (the one that takes input) first.
open_boxes() {
    local w
    for w in $(xdotool search --onlyvisible --name '^Orvanta$' 2>/dev/null | tac); do
        xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG && echo "$w"
    done
}
# answer_boxes M: the boxes of Orvanta open on machine M's display are answered with Return, the topmost
# first, for as long as new ones come (ten at most).
answer_boxes() {
    local display=DISPLAY_$1 i box
    for i in 1 2 3 4 5 6 7 8 9 10; do
        box=$(DISPLAY=${!display} open_boxes | head -n1)
        [ -n "$box" ] || return 0
        echo "answering a box on $1" >&2
        DISPLAY=${!display} xdotool windowfocus --sync "$box" key Return
        sleep 0.3
    done
}

# The sessions the test ran, for the checks against the clock: machine TAB title TAB the fewest and the
# most whole seconds the program may book for it. A session is begun between FROM and TO (ms) and ended
# between two more moments.
session_begun() { OPEN_TITLE[$1]=$2 OPEN_FROM[$1]=$3 OPEN_TO[$1]=$4; }
session_ended() { # session_ended M FROM TO
    [ -n "${OPEN_TITLE[$1]:-}" ] || return 0
    local lo=$((($2 - ${OPEN_TO[$1]}) / 1000)) hi=$((($3 - ${OPEN_FROM[$1]}) / 1000))
    printf '%s\t%s\t%s\t%s\n' "$1" "${OPEN_TITLE[$1]}" "$((lo < 0 ? 0 : lo))" "$hi" >>"$SYNC/sessions.tsv"
    OPEN_TITLE[$1]=
}
# begin NAME M TITLE: a session on TITLE on machine M (a running one is ended first, as `start` does).
begin() {
    local from to
    from=$(now_ms)
    ov_ok "$1" "$2" start "$3"
    to=$(now_ms)
    [ "$RC" = 0 ] || return 1
    session_ended "$2" "$from" "$to"
    session_begun "$2" "$3" "$from" "$to"
}
end() { # end NAME M
    local from to
    from=$(now_ms)
    ov_ok "$1" "$2" stop
    to=$(now_ms)
    [ "$RC" = 0 ] || return 1
    session_ended "$2" "$from" "$to"
}
# quit_all NAME: both copies quit at once, in the same second; each command answers within 5 s and each
# copy ends within 10 s. B's quit comes 0.1 s after A's: with both copies' files rewritten within the
# same few milliseconds, Syncthing (1.19) at times left the machines with two different ov.data or ovconf
# of one size that bore one modification time, to the nanosecond, each side saying it was in step; no
# later scan finds such a difference, as a scan tells a changed file by its size and time. (Set the pause
# to 0 to see it; settle then gives up with "Syncthing has had nothing to do".)
quit_all() {
    local m from to waiting=()
    wait_until 2 eval '(($(now_ms) % 1000 < 600))'
    from=$(now_ms)
    for m in A B; do
        (ov "$m" quit && echo "$RC $TOOK" >"$SYNC/quit-$m") &
        waiting+=($!)
        [ "$m" = A ] && sleep 0.1
    done
    wait "${waiting[@]}"
    to=$(now_ms)
    for m in A B; do
        read -r RC TOOK <"$SYNC/quit-$m"
        check "$1: \`orvanta quit\` on $m answers within 5 s, done (code $RC, $TOOK ms)" [ "$RC" = 0 ]
    done
    for m in A B; do
        check "$1: Orvanta on $m ends within 10 s of its quit" wait_until 10 ended "${APP_PID[$m]}"
        session_ended "$m" "$from" "$to"
    done
}
launch_all() { launch A; launch B; }

# in_step NAME: both folders come into step.
in_step() {
    if settle 45; then
        ok "$1: the folders are in step ($SETTLED s)"
    else
        fail "$1: the folders never came into step: $SETTLED"
        ls -la "$(data_of A)" "$(data_of B)"
    fi
}
# verify NAME: the folders in step, then each machine's files and answers against the truth.
verify() {
    local m line
    in_step "$1"
    for m in A B; do
        ov "$m" projects --format json
        check "$1: $m: \`projects\` answers within 5 s (code $RC, $TOOK ms)" [ "$RC" = 0 ]
        printf '%s' "$OUT" >"$SYNC/$m.projects.json"
        ov "$m" report --from 2000-01-01 --format json
        check "$1: $m: \`report\` answers within 5 s (code $RC, $TOOK ms)" [ "$RC" = 0 ]
        printf '%s' "$OUT" >"$SYNC/$m.report.json"
    done
    # A sync tool that replaces orvanta.lock leaves the running copy locking a file no longer there.
    for m in A B; do
        kill -0 "${APP_PID[$m]}" 2>/dev/null || continue
        line=$(find "/proc/${APP_PID[$m]}/fd" -lname '*/orvanta.lock*' -printf '%l\n' 2>/dev/null | head -n1)
        [[ "$line" == *"(deleted)" ]] && echo "note $1: $m: the running copy locks an orvanta.lock that was replaced"
    done
    while IFS= read -r line; do
        case $line in
        "ok   "*) ok "${line#ok   }" ;;
        "FAIL "*) fail "${line#FAIL }" ;;
        *) echo "$line" ;;
        esac
    done < <(sync_tool verify "$1")
}
has_project() { grep -q "^$2"$'\r$' "$(data_of "$1")/ov.data"; }

# --- The two machines and their folder ---

setup_machines
start_syncthing
check "the machines have two machine ids" [ "$(cat "$WORK/A/machine-id")" != "$(cat "$WORK/B/machine-id")" ]
printf 'Alpha\r\n36000 100 3\r\nBeta\r\n3600 1800 1\r\nGamma\r\n0 0 0\r\n' >"$(data_of A)/ov.data"
printf '[Hotkey]\r\nEnable=0\r\n[Main]\r\nDisplayFormOnLoad=1\r\nselected=0\r\n' >"$(data_of A)/ovconf"
in_step "set-up"
check "set-up: the table and the settings reach B" \
    cmp -s "$(data_of A)/ov.data" "$(data_of B)/ov.data"
sync_tool base-init
launch_all

# --- 1. Both running at once ---
C="1 both running"
begin "$C" A Alpha
begin "$C" B Alpha
sleep 2
begin "$C" B Gamma # a switch
sleep 1
begin "$C" A Beta # and another
sleep 2
end "$C" B
sleep 1
end "$C" A
in_step "$C"
# Beta was logged on A alone and Gamma on B alone: their journals are the machines' own.
JA=$(sync_tool journals-of Beta)
JB=$(sync_tool journals-of Gamma)
check "$C: each machine keeps a journal of its own ($JA, $JB)" \
    eval '[ -n "$JA" ] && [ -n "$JB" ] && [ "$JA" != "$JB" ] && [[ "$JA$JB" != *" "* ]]'
printf '{"A": "%s", "B": "%s"}\n' "$JA" "$JB" >"$SYNC/journals.json"
verify "$C"

# --- 2. Offline: each logs on one project, one adds a project; then online again ---
C="2 offline"
check "$C: the machines go offline" offline
begin "$C" A Beta
begin "$C" B Beta
sleep 3
end "$C" A
end "$C" B
ov_ok "$C" A add Delta
sync_tool base-add Delta
check "$C: Delta is added on A" wait_until 5 has_project A Delta
sleep 1
check "$C: B has not heard of it while offline" eval '! has_project B Delta'
check "$C: the machines come online again" online
verify "$C"
check "$C: Delta is there on both" eval 'has_project A Delta && has_project B Delta'

# --- 3. Both quit in the same second, then start again ---
C="3 quit at once"
begin "$C" A Alpha
begin "$C" B Gamma
sleep 2
quit_all "$C"
in_step "$C: after the end"
launch_all
verify "$C"

# --- 4. Deleted on one while the other logged offline: it comes back with all its time ---
C="4 deleted"
check "$C: the machines go offline" offline
export DISPLAY=$DISPLAY_A
answer_boxes A # of earlier cases
check "$C: A's window shows, no box open" eval 'wait_until 10 visible && ! box_shown'
# Gamma's row on A, as A lists its projects, is selected and deleted.
ov A projects --format json
row=$("$PY" -c 'import json, sys; print([p["title"] for p in json.loads(sys.argv[1])].index("Gamma"))' \
    "$OUT" 2>/dev/null)
if [ -n "$row" ] && [ -n "$(main_window)" ]; then
    keys=(Home)
    for ((i = 0; i < row; i++)); do keys+=(Down); done
    xdotool windowfocus --sync "$(main_window)" key "${keys[@]}" Delete
    check "$C: A asks before the deletion" wait_until 10 window_viewable Confirm
    xdotool windowfocus --sync "$(window_id Confirm)" key Return
    check "$C: A deletes Gamma" wait_until 10 eval '! has_project A Gamma'
else
    fail "$C: A lists no Gamma, or shows no window: nothing is deleted"
fi
begin "$C" B Gamma
sleep 3
end "$C" B
check "$C: the machines come online again" online
verify "$C"
check "$C: Gamma is back on both" eval 'has_project A Gamma && has_project B Gamma'

# --- 5. One killed a minute into a session, then started again ---
C="5 crash"
if begin "$C" A Alpha; then
    crash_from=${OPEN_FROM[A]}
    begin "$C" B Beta
    sleep 3
    end "$C" B
    # The running session is saved a minute into it; a little later the copy dies.
    left=$((63000 - ($(now_ms) - crash_from)))
    ((left > 0)) && sleep "$((left / 1000)).$(printf '%03d' $((left % 1000)))"
    kill -KILL "${APP_PID[A]}"
    killed_at=$(now_ms)
    wait "${APP_PID[A]}" 2>/dev/null
    printf 'A\tAlpha\t60\t%s\n' "$(((killed_at - crash_from) / 1000))" >>"$SYNC/sessions.tsv"
    OPEN_TITLE[A]=
    in_step "$C: after the kill"
    launch A
    verify "$C"
else
    fail "$C: skipped, as no session could be begun on A"
fi

# --- 6. A hand edit while no copy runs ---
C="6 hand edit"
quit_all "$C"
in_step "$C: after the end"
sync_tool edit-used "$(data_of A)/ov.data" Beta 5000
sync_tool base-edit Beta 5000
launch A
launch B
verify "$C"
begin "$C: then a session" B Beta
sleep 2
end "$C: then a session" B
verify "$C: then a session"

# --- The end ---
C="end"
quit_all "$C"
verify "$C"
sync_tool carried | sed 's/^/note Syncthing: /'
echo "note: the test ran $((SECONDS - BEGUN)) s"
if ((FAILS)); then
    for m in A B; do
        echo "--- Orvanta's standard error on $m"
        cat "$WORK/$m.err"
    done
    echo "--- the commands"
    cat "$SYNC/transcript"
fi
finish
