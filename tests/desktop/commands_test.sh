#!/bin/bash
# The command line with the real program, the same day of work done twice: once on a session bus of the
# test's own, once with no bus at all, where the commands reach the running copy through its socket.
# Projects are added and sessions started, switched and stopped from the command line while a
# `status --follow` hears each change at once; the window is shown and hidden; the program is ended with
# `quit`, read cold, and started again by `start --launch`; a stop is dated back and the last session's
# project continued. Both ways must give the same results.
# usage: commands_test.sh PATH-TO-ORVANTA PATH-TO-X11_PROBE
APP=${1:?usage: $0 PATH-TO-ORVANTA PATH-TO-X11_PROBE}
PROBE=${2:?usage: $0 PATH-TO-ORVANTA PATH-TO-X11_PROBE}
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
export TZ=UTC LC_ALL=C.UTF-8 LANG=C.UTF-8
unset DBUS_SESSION_BUS_ADDRESS # no bus but the test's own
start_xvfb
start_wm
start_tray

# --- Helpers ---

# Times, seconds and the time used made alike, so that the two ways can be compared.
normal() {
    sed -E -e 's/"(seconds|used)":[0-9]+/"\1":N/g' \
        -e 's/[0-9]{4}-[0-9]{2}-[0-9]{2}[T ][0-9]{2}:[0-9]{2}:[0-9]{2}(Z|[+-][0-9]{2}:[0-9]{2})?/TIME/g' \
        -e 's/,[0-9]+,[0-9]+\.[0-9]{2},[0-9]+,[0-9a-f]{8,16}(\r?)$/,SECONDS,HOURS,SECONDS,SESSION\1/' \
        -e 's/^[0-9a-f]{8,16}  /SESSION  /'
}
# The data file with each project's time used made alike.
normal_table() { awk 'NR % 2 == 0 { $2 = "N" } { print }' "$DATA/ov.data"; }
# ov ARGS...: a command of the program; sets RC, OUT and ERR. The run's transcript keeps them.
ov() {
    rm -f "$RUN/out" "$RUN/err" # new files: a program that --launch started may hold the old ones
    "$APP" "$@" >"$RUN/out" 2>"$RUN/err"
    RC=$?
    OUT=$(cat "$RUN/out")
    ERR=$(cat "$RUN/err")
    {
        echo "\$ orvanta $(normal <<<"$*") -> $RC"
        normal <"$RUN/out"
        normal <"$RUN/err" | sed 's/^/stderr: /'
    } >>"$RUN/transcript"
}
# same ACTUAL EXPECTED: equal texts; when not, both are shown on standard error.
same() {
    [ "$1" = "$2" ] && return 0
    printf '  got:      %s\n  expected: %s\n' "$1" "$2" >&2
    return 1
}
# said CODE STDOUT STDERR: what the last command of `ov` gave.
said() { same "$RC|$OUT|$ERR" "$1|$2|$3"; }
# The data folder's files, their sizes, times and contents.
folder_stamp() { ls -la --time-style=full-iso "$DATA" && md5sum "$DATA"/*; }
# A command that needs a running copy is taken: `stop` with nothing running, which changes nothing.
copy_answers() { "$APP" stop >/dev/null 2>&1; }
# The PID of the owner of the program's name on the session bus.
bus_owner() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.GetConnectionUnixProcessID string:org.orvanta.Orvanta 2>/dev/null |
        awk '/uint32/ {print $2}'
}
owns_bus_name() { [ "$(bus_owner)" = "$1" ]; }
ended() { ! kill -0 "$1" 2>/dev/null; }
hidden() { ! visible; }
unmapped() { xwininfo -id "$WIN" 2>/dev/null | grep -q IsUnMapped; }
active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$WIN" ]; }
follow_lines() { wc -l <"$RUN/follow.out"; }
follow_has() { [ "$(follow_lines)" -ge "$1" ]; }
follow_line() { sed -n "$1p" "$RUN/follow.out" | normal; }
# The program started by `--launch` for this run's data folder: no arguments, the run's XDG_DATA_HOME.
launched_pid() {
    local p
    for p in /proc/[0-9]*; do
        [ "$p/exe" -ef "$APP" ] || continue
        [ "$(tr '\0' ' ' <"$p/cmdline" 2>/dev/null)" = "orvanta " ] || continue
        tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qxF "XDG_DATA_HOME=$XDG_DATA_HOME" && echo "${p#/proc/}"
    done
}
launched() { [ -n "$(launched_pid)" ]; }
# The sessions the journal keeps, one line each: seconds TAB title (the last record of each session).
journal_sessions() {
    awk -F'\t' 'NR > 1 { last[$3] = $0; if (!($3 in seen)) { seen[$3] = 1; order[++n] = $3 } }
        END { for (i = 1; i <= n; i++) { split(last[order[i]], f, "\t"); print f[6] "\t" f[8] } }' \
        "$DATA"/journal-*.tsv
}
journal_seconds() { journal_sessions | awk -F'\t' -v t="$1" '$2 == t { s += $1 } END { print s + 0 }'; }
# What `log --format csv` must print: the journal's sessions; TZ is UTC, so local is UTC too. Two
# random names share no 8 digits, but for once in four billion runs.
expected_csv() {
    printf 'Project,Start (UTC),End (UTC),Start (local),End (local),Seconds,Hours,Seconds (whole session),Session\r\n'
    awk -F'\t' 'NR > 1 { last[$3] = $0; if (!($3 in seen)) { seen[$3] = 1; order[++n] = $3 } }
        END { for (i = 1; i <= n; i++) {
            split(last[order[i]], f, "\t")
            s = substr(f[4], 1, 19); e = substr(f[5], 1, 19)
            ls = s; le = e; sub("T", " ", ls); sub("T", " ", le)
            h = int((f[6] * 100 + 1800) / 3600)
            printf "%s,%sZ,%sZ,%s,%s,%d,%d.%02d,%d,%s\r\n", f[8], s, e, ls, le, f[6], int(h / 100), h % 100, f[6],
                substr(f[3], 1, 8) } }' \
        "$DATA"/journal-*.tsv
}
# Each session of the journal as the log's text names it: its short name and its title.
journal_short_names() {
    awk -F'\t' 'NR > 1 && !($3 in seen) { seen[$3] = 1; print substr($3, 1, 8) " " $8 }' "$DATA"/journal-*.tsv
}
# What dbus-monitor saw, one line per kind: the StatusChanged signals as "running project", and the
# members of the method calls.
bus_signals() {
    awk '/^(signal|method|error)/ { if (sig) print running " " project; sig = /member=StatusChanged/; next }
        /string "project"/ { key = "project"; next } /string "running"/ { key = "running"; next }
        /variant/ && key == "project" { sub(/^[^"]*"/, ""); sub(/"$/, ""); project = $0; key = ""; next }
        /variant/ && key == "running" { running = $NF; key = ""; next }
        END { if (sig) print running " " project }' "$RUN/monitor.out"
}
bus_calls() { awk '/^method call/ { sub(/.*member=/, ""); printf "%s ", $0 }' "$RUN/monitor.out"; }

IDLE='{"running":false,"project":null,"seconds":N,"used":N,"estimate":0,"percentage":null}'
CLIENT='{"running":true,"project":"Client support","seconds":N,"used":N,"estimate":36000,"percentage":0}'
INTERNAL='{"running":true,"project":"Internal","seconds":N,"used":N,"estimate":0,"percentage":null}'
NOT_RUNNING='orvanta stop: Orvanta is not running (--launch starts it first)'
# The waybar form: each line's alt and class.
WAYBAR_STOPPED='{"text":"Off","alt":"stopped","tooltip":"Orvanta is not running","class":"stopped","percentage":0}'
waybar_states() { sed -E 's/.*"alt":"([a-z]+)".*"class":"([a-z]+)".*/\1 \2/' "$RUN/waybar.out" | tr '\n' '|'; }

# change WHAT EXPECTED ARGS...: a command that changes the status; the follow must print EXPECTED within a
# second of the command's answer.
change() {
    local what=$1 expected=$2 n since
    shift 2
    n=$(($(follow_lines) + 1))
    ov "$@"
    since=$(now_ms)
    check "$WAY: $what: the command is carried out" [ "$RC" = 0 ]
    if wait_until 1 follow_has "$n"; then
        ok "$WAY: $what: the follow prints a line within a second ($(($(now_ms) - since)) ms)"
    else
        fail "$WAY: $what: no follow line within a second"
    fi
    check "$WAY: $what: with the new status" same "$(follow_line "$n")" "$expected"
}

# A stopped copy (kill -STOP): every command, all at once, gives up within its limit (5 s; 9 s with the
# start of fourteen commands at once on a busy machine) with one line and exit code 1, and none of them is
# carried out when the copy goes on; a second start gives up too.
stopped_copy() {
    local commands=(status "start Internal" stop toggle "add Late" show hide toggle-window quit projects
        report log "status --follow" "")
    local i pids=() line elapsed
    kill -STOP "$APP_PID"
    for i in "${!commands[@]}"; do
        (
            since=$(now_ms)
            # shellcheck disable=SC2086 # the words of the command
            "$APP" ${commands[i]} >/dev/null 2>"$RUN/stopped.$i.err"
            echo "$? $(($(now_ms) - since))" >"$RUN/stopped.$i.rc"
        ) &
        pids+=($!)
    done
    for i in "${pids[@]}"; do wait "$i"; done
    kill -CONT "$APP_PID"
    # "Orvanta gave no answer within 2 seconds": the copy's queue of callers was full. Each message
    # names its command.
    local said
    for i in "${!commands[@]}"; do
        read -r line elapsed <"$RUN/stopped.$i.rc"
        said='^orvanta '"${commands[i]%% *}"': Orvanta( \(process '"$APP_PID"'\))? gave no answer within [25] seconds$'
        if [ -n "${commands[i]}" ]; then
            check "$WAY: stopped copy: ${commands[i]}: exit code 1 after $elapsed ms, within 9 s" \
                eval '[ "$line" = 1 ] && [ "$elapsed" -lt 9000 ]'
            check "$WAY: stopped copy: ${commands[i]}: says that no answer came" \
                grep -Eqx "$said" "$RUN/stopped.$i.err"
        else
            check "$WAY: stopped copy: a second start: exit code 1 after $elapsed ms, within 9 s" \
                eval '[ "$line" = 1 ] && [ "$elapsed" -lt 9000 ] && [ "$(wc -l <"$RUN/stopped.$i.err")" = 1 ]'
        fi
    done
    ov status
    check "$WAY: stopped copy: once it goes on, it answers, and started nothing" said 0 "Nothing is running" ""
    ov projects
    check "$WAY: stopped copy: and added nothing" eval '[ "$RC" = 0 ] && ! grep -q Late "$RUN/out"'
    check "$WAY: stopped copy: and did not quit" kill -0 "$APP_PID"
}

# new_run NAME: a home, a runtime folder and a data folder of their own under $WORK/NAME (RUN), with
# settings that keep the window hidden and the hotkey off; sets DATA.
new_run() {
    RUN="$WORK/$1"
    export XDG_DATA_HOME="$RUN/data" HOME="$RUN/home" XDG_RUNTIME_DIR="$RUN/runtime"
    DATA="$XDG_DATA_HOME/orvanta"
    mkdir -p "$DATA" "$HOME"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    printf '[Hotkey]\r\nEnable=0\r\n[Main]\r\nDisplayFormOnLoad=0\r\n' >"$DATA/ovconf"
}

# mends WHEN: a session of Internal tracked an hour ago, its end moved, then deleted, each one record of
# the journal booked to Internal's time used and sessions in ov.data and printed on one line; a session
# no one has is refused with code 4. Not in the transcript: the sessions' names differ between the ways.
mends() {
    local when=$1 records used sessions name
    records=$(cat "$DATA"/journal-*.tsv | wc -l)
    used=$(record_field 2 2 "$DATA/ov.data")
    sessions=$(record_field 2 3 "$DATA/ov.data")
    moment() { date -d "-$1 minutes" '+%Y-%m-%d %H:%M'; }
    # step WHAT SECONDS SESSIONS ARGS...: the mend leaves Internal with SECONDS more and SESSIONS more.
    step() {
        local what=$1 seconds=$2 more=$3
        shift 3
        "$APP" "$@" >"$RUN/out" 2>"$RUN/err"
        check "$WAY: $when: $what: done, one line printed" \
            eval '[ $? = 0 ] && [ "$(wc -l <"$RUN/out")" = 1 ] && grep -q Internal "$RUN/out" && [ ! -s "$RUN/err" ]'
        records=$((records + 1))
        check "$WAY: $when: $what: one record more in the journal" [ "$(cat "$DATA"/journal-*.tsv | wc -l)" = "$records" ]
        check "$WAY: $when: $what: booked in ov.data" \
            same "$(record_field 2 2 "$DATA/ov.data") $(record_field 2 3 "$DATA/ov.data")" \
            "$((used + seconds)) $((sessions + more))"
    }
    step track 600 1 track Internal "$(moment 70)" "$(moment 60)"
    name=$(tail -n 1 "$DATA"/journal-*.tsv | cut -f 3 | cut -c 1-8)
    step "edit --end" 300 1 edit "$name" --end "$(moment 65)"
    step delete 0 0 delete "$name"
    "$APP" delete "$name" >"$RUN/out" 2>"$RUN/err"
    check "$WAY: $when: a session no one has: code 4" \
        same "$?|$(cat "$RUN/err")" "4|orvanta delete: no session is named '$name'"
}

# --- The day of work, on one way to the running copy ---
scenario() {
    WAY=$1
    new_run "$WAY"
    : >"$RUN/transcript"
    if [ "$WAY" = bus ]; then
        dbus-daemon --session --fork --print-pid --print-address >"$RUN/bus" || die "no session bus"
        { read -r DBUS_SESSION_BUS_ADDRESS && read -r BUS_PID; } <"$RUN/bus"
        remember "$BUS_PID"
        export DBUS_SESSION_BUS_ADDRESS
    else
        unset DBUS_SESSION_BUS_ADDRESS
        check "$WAY: there is no bus: no address, no bus socket in the runtime folder" \
            eval '[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ ! -e "$XDG_RUNTIME_DIR/bus" ]'
    fi

    "$APP" >"$RUN/app.out" 2>"$RUN/app.err" &
    APP_PID=$!
    remember "$APP_PID"
    wait_until 20 handles_sigterm "$APP_PID" || fail "$WAY: the program never became ready"
    check "$WAY: the running copy takes commands" wait_until 20 copy_answers
    [ "$WAY" = bus ] && check "$WAY: the running copy owns its name on the bus" wait_until 10 owns_bus_name "$APP_PID"
    ov status
    check "$WAY: status through the running copy: nothing runs" said 0 "Nothing is running" ""
    ov projects
    check "$WAY: projects with no project says so on standard error" said 0 "" "No projects."

    # The window.
    check "$WAY: the window is hidden at start (a tray is there)" hidden
    ov show
    check "$WAY: show: the window is mapped" eval '[ "$RC" = 0 ] && wait_until 10 visible'
    WIN=$(main_window)
    ov hide
    check "$WAY: hide: the window is unmapped (put in the tray, not minimised)" \
        eval '[ "$RC" = 0 ] && wait_until 10 unmapped'
    ov toggle-window
    check "$WAY: toggle-window shows the hidden window, active" \
        eval '[ "$RC" = 0 ] && wait_until 10 visible && wait_until 10 active'
    ov toggle-window
    check "$WAY: toggle-window hides the active window" eval '[ "$RC" = 0 ] && wait_until 10 unmapped'

    # Projects.
    ov add "Client support" 10:00
    check "$WAY: add with an estimate" said 0 "" ""
    ov add Internal
    check "$WAY: add without one" said 0 "" ""
    table_saved() { [ "$(cat "$DATA/ov.data" 2>/dev/null)" = "$(printf 'Client support\r\n36000 0 0\r\nInternal\r\n0 0 0\r\n')" ]; }
    check "$WAY: the data file holds both projects in order" wait_until 5 table_saved
    # Refused commands: name|arguments|exit code|standard error
    local refused=(
        "a bad estimate|add Bad 1x|2|orvanta add: '1x' is not a valid integer value."
        "an empty title|add ''|2|orvanta add: a project needs a title"
        "an unknown project|start Nope|4|orvanta start: there is no project titled 'Nope'"
    )
    local row name args code message before
    for row in "${refused[@]}"; do
        IFS='|' read -r name args code message <<<"$row"
        before=$(folder_stamp)
        eval "ov $args"
        check "$WAY: $name: exit code $code and one line on standard error" said "$code" "" "$message"
        check "$WAY: $name: the data folder is unchanged" [ "$(folder_stamp)" = "$before" ]
        ov status
        check "$WAY: $name: nothing runs" said 0 "Nothing is running" ""
    done

    stopped_copy

    # Sessions, heard by a follower (and on the bus).
    if [ "$WAY" = bus ]; then
        dbus-monitor --session "type='signal',interface='org.orvanta.Orvanta1'" \
            "type='method_call',interface='org.orvanta.Orvanta1'" >"$RUN/monitor.out" 2>&1 &
        MONITOR_PID=$!
        remember "$MONITOR_PID"
        wait_until 10 grep -q NameLost "$RUN/monitor.out" || fail "$WAY: dbus-monitor never became ready"
    fi
    "$APP" status --follow --format json >"$RUN/follow.out" 2>"$RUN/follow.err" &
    FOLLOW_PID=$!
    remember "$FOLLOW_PID"
    "$APP" status --follow --format waybar >"$RUN/waybar.out" 2>"$RUN/waybar.err" &
    WAYBAR_PID=$!
    remember "$WAYBAR_PID"
    check "$WAY: the follow prints the status at once" wait_until 10 follow_has 1
    check "$WAY: the follow's first line: nothing runs" same "$(follow_line 1)" "$IDLE"
    change "start" "$CLIENT" start "Client support"
    sleep 1.2 # each session lasts a second at least
    change "start of another project (a switch)" "$INTERNAL" start Internal
    sleep 1.2
    change "stop" "$IDLE" stop
    # The log and the report of the running copy: the sessions by their short names; today's subtotal.
    ov log
    check "$WAY: the log names each session by its short name, its title last" \
        same "$RC|$(sed -E 's/^([0-9a-f]+)  .* [0-9]+:[0-9]{2}:[0-9]{2}  /\1 /' "$RUN/out")" "0|$(journal_short_names)"
    ov report --by day
    local day sums='[0-9]+:[0-9]{2}:[0-9]{2}  [0-9]+\.[0-9]{2}'
    day=$(date +%F)
    check "$WAY: the report by day has a subtotal under the day, then the total" \
        same "$RC|$(sed -E "s/$sums/SUMS/" "$RUN/out" | tr '\n' '|')" \
        "0|$day  SUMS  Client support|$day  SUMS  Internal|Subtotal    SUMS||Total       SUMS|"
    # The end after the stop is no change the JSON form can tell: no line; the waybar form's is stopped.
    ov quit
    check "$WAY: quit" said 0 "" ""
    check "$WAY: the program ends" wait_until 20 ended "$APP_PID"
    wait "$APP_PID"
    check "$WAY: with code 0" [ $? = 0 ]
    waybar_stopped() { [ "$(waybar_states)" = "idle idle|running running|running running|idle idle|stopped stopped|" ]; }
    check "$WAY: the waybar follow tells running, idle and, at the end, stopped" wait_until 5 waybar_stopped
    [ "$WAY" = socket ] && check "$WAY: the waybar follow ends with the program" wait_until 5 ended "$WAYBAR_PID"
    check "$WAY: the follow printed one line for each change, none for the end after a stop" \
        [ "$(follow_lines)" = 4 ]
    normal <"$RUN/follow.out" >>"$RUN/transcript"
    if [ "$WAY" = bus ]; then
        check "$WAY: the bus carried each change as StatusChanged" \
            same "$(bus_signals | tr '\n' '|')" "true Client support|true Internal|false |false |"
        check "$WAY: the commands went over the bus (a Status for each follower, and before each long answer)" \
            same "$(bus_calls)" "Status Status Start Start Stop Status Log Status Report Quit "
        end_with TERM "$MONITOR_PID"
        check "$WAY: the follow goes on after the program's end" kill -0 "$FOLLOW_PID"
    else
        check "$WAY: the follow ends with the program" wait_until 5 ended "$FOLLOW_PID"
        wait "$FOLLOW_PID"
        check "$WAY: with code 0" [ $? = 0 ]
    fi
    local i title
    for i in 1 2; do
        title=$(sed -n "$((i * 2 - 1))p" "$DATA/ov.data" | tr -d '\r')
        check "$WAY: $title: its session is booked once" [ "$(record_field "$i" 3 "$DATA/ov.data")" = 1 ]
        check "$WAY: $title: the session lasted" [ "$(record_field "$i" 2 "$DATA/ov.data")" -ge 1 ]
        check "$WAY: $title: the time used is the journal's seconds" \
            [ "$(record_field "$i" 2 "$DATA/ov.data")" = "$(journal_seconds "$title")" ]
    done
    normal_table >>"$RUN/transcript"

    # With the program ended, the read commands read the files and write nothing.
    local stamp
    stamp=$(folder_stamp)
    ov status
    check "$WAY: cold: status says nothing runs" said 0 "Nothing is running" ""
    ov status --format waybar
    check "$WAY: cold: the waybar form says that Orvanta is not running" said 0 "$WAYBAR_STOPPED" ""
    ov projects --format json
    local used1 used2
    used1=$(record_field 1 2 "$DATA/ov.data")
    used2=$(record_field 2 2 "$DATA/ov.data")
    check "$WAY: cold: projects as JSON from the data file" said 0 \
        "[{\"title\":\"Client support\",\"estimate\":36000,\"used\":$used1,\"sessions\":1,\"percentage\":0,\"running\":false},{\"title\":\"Internal\",\"estimate\":0,\"used\":$used2,\"sessions\":1,\"percentage\":null,\"running\":false}]" ""
    ov stop
    check "$WAY: cold: stop exits 3, saying nothing runs" said 3 "" "$NOT_RUNNING"
    ov log --format csv
    check "$WAY: cold: the log as CSV holds the journal's two sessions" \
        eval '[ "$RC" = 0 ] && cmp -s "$RUN/out" <(expected_csv) && [ "$(wc -l <"$RUN/out")" = 3 ]'
    check "$WAY: cold: the data folder is unchanged" [ "$(folder_stamp)" = "$stamp" ]
    # Another machine's journal that cannot be read: what can be read is printed, the file named, code 1.
    # (Not in the transcript, which the two ways must give alike: the message names this way's folder.)
    local csv rc unreadable="$DATA/journal-other.tsv cannot be read: File access denied"
    csv=$(expected_csv)
    mkdir "$DATA/journal-other.tsv"
    "$APP" log --format csv >"$RUN/out" 2>"$RUN/err"
    rc=$?
    check "$WAY: cold: a journal that cannot be read: the log prints the rest and names it" \
        same "$rc|$(cat "$RUN/out")|$(cat "$RUN/err")" "1|$csv|orvanta log: $unreadable"
    "$APP" report >"$RUN/out" 2>"$RUN/err"
    rc=$?
    check "$WAY: cold: a journal that cannot be read: the report names it too" \
        same "$rc|$(cat "$RUN/err")" "1|orvanta report: $unreadable"
    rmdir "$DATA/journal-other.tsv"
    mends "no copy running"
    check "$WAY: no copy running: the mends started none" [ -z "$(launched_pid)" ]

    # start --launch starts the program, then the session.
    ov start "Client support" --launch
    check "$WAY: start --launch with nothing running" said 0 "" ""
    check "$WAY: start --launch: the program runs" wait_until 10 launched
    local pid
    pid=$(launched_pid)
    [ -n "$pid" ] && remember "$pid"
    check "$WAY: start --launch: the program runs in a session of its own" \
        [ "$(ps -o sid= -p "$pid" | tr -d ' ')" = "$pid" ]
    check "$WAY: start --launch: the program holds none of the command's outputs (\$(...) would wait for its end)" \
        eval '[ ! "/proc/$pid/fd/1" -ef "$RUN/out" ] && [ ! "/proc/$pid/fd/2" -ef "$RUN/err" ]'
    ov status --format json
    check "$WAY: start --launch: the session runs" same "$RC $(normal <<<"$OUT")" "0 $CLIENT"
    if [ "$WAY" = bus ]; then
        last_is_client() { [ "$(tail -n1 "$RUN/follow.out" | normal)" = "$CLIENT" ]; }
        check "$WAY: the follow hears the program started again" wait_until 5 last_is_client
        check "$WAY: and prints no line twice (the start's status is the end's)" \
            same "$(normal <"$RUN/follow.out" | tail -n 2 | tr '\n' '|')" "$IDLE|$CLIENT|"
        waybar_again() { [ "$(waybar_states)" = "idle idle|running running|running running|idle idle|stopped stopped|idle idle|running running|" ]; }
        check "$WAY: the waybar follow hears the program started again" wait_until 5 waybar_again
        end_with TERM "$FOLLOW_PID"
        end_with TERM "$WAYBAR_PID"
    fi
    # A stop dated back, and the last session's project continued. (TZ is UTC: the journal writes a
    # moment as the command line sends it.)
    iso() { date -d "@$1" '+%Y-%m-%dT%H:%M:%S+00:00'; }
    local soon begun at last
    soon=$(iso $(($(date +%s) + 3600)))
    ov stop --at "$soon"
    check "$WAY: stop --at a moment to come is refused before Orvanta is asked" \
        said 2 "" "orvanta stop: --at '$soon' lies in the future"
    ov status --format json
    begun=$(($(date +%s) - $(sed -E 's/.*"seconds":([0-9]+).*/\1/' <<<"$OUT")))
    ov stop --at "$(iso $((begun - 2)))"
    check "$WAY: stop --at before the start is refused in the history window's words" \
        said 2 "" "orvanta stop: The end of a session must come after its start."
    sleep 2
    at=$(iso $(($(date +%s) - 1)))
    ov stop --at "$at"
    check "$WAY: stop --at a moment after the start" said 0 "" ""
    last=$(tail -n 1 "$DATA"/journal-*.tsv)
    check "$WAY: stop --at: the journal's end is the moment, its seconds the span up to it" \
        eval '[ "$(cut -f2 <<<"$last")" = end ] && [ "$(cut -f5 <<<"$last")" = "$at" ] &&
            [ "$(cut -f6 <<<"$last")" = $(($(date -d "$at" +%s) - $(date -d "$(cut -f4 <<<"$last")" +%s))) ]'
    ov continue
    check "$WAY: continue" said 0 "" ""
    ov status --format json
    check "$WAY: continue starts the last session's project again" same "$RC $(normal <<<"$OUT")" "0 $CLIENT"
    mends "through the running copy"
    ov quit
    check "$WAY: quit the launched program" said 0 "" ""
    check "$WAY: it ends" wait_until 20 ended "$pid"
    check "$WAY: Client support has three sessions" [ "$(record_field 1 3 "$DATA/ov.data")" = 3 ]
    normal_table >>"$RUN/transcript"

    if [ "$WAY" = bus ]; then
        kill -TERM "$BUS_PID"
        wait_until 5 ended "$BUS_PID" || kill -KILL "$BUS_PID"
        unset DBUS_SESSION_BUS_ADDRESS
    fi
}

# --- Titles keep their bytes, and answers of any size arrive ---
# A table of 20,000 projects (its list in JSON is some megabytes) whose first title is not UTF-8.
titles_and_sizes() {
    WAY=$1
    new_run "$WAY-titles"
    {
        printf 'P\xe9\r\n0 0 0\r\n'
        awk 'BEGIN { for (i = 1; i <= 20000; i++) printf "Project %05d of a table of twenty thousand\r\n0 0 0\r\n", i }'
    } >"$DATA/ov.data"
    if [ "$WAY" = bus ]; then
        dbus-daemon --session --fork --print-pid --print-address >"$RUN/bus" || die "no session bus"
        { read -r DBUS_SESSION_BUS_ADDRESS && read -r BUS_PID; } <"$RUN/bus"
        remember "$BUS_PID"
        export DBUS_SESSION_BUS_ADDRESS
    fi
    "$APP" >"$RUN/app.out" 2>"$RUN/app.err" &
    APP_PID=$!
    remember "$APP_PID"
    check "$WAY: titles: the running copy takes commands" wait_until 20 copy_answers
    [ "$WAY" = bus ] && check "$WAY: titles: the running copy owns its name on the bus" wait_until 10 owns_bus_name "$APP_PID"

    ov projects --format json
    check "$WAY: an answer of $(wc -c <"$RUN/out") bytes arrives whole" \
        eval '[ "$RC" = 0 ] && [ "$(grep -o "\"title\":" "$RUN/out" | wc -l)" = 20001 ] && [ "$(wc -c <"$RUN/out")" -gt 1048576 ]'
    ov add $'caf\xe9' 90
    check "$WAY: add a title whose bytes are not UTF-8" said 0 "" ""
    stored() { LC_ALL=C grep -q $'^caf\xe9\r$' "$DATA/ov.data"; }
    check "$WAY: the data file holds its bytes" wait_until 5 stored
    local before
    before=$(md5sum <"$DATA/ov.data")
    ov add $'two\nlines' 90
    check "$WAY: a title with a line break is refused" said 2 "" \
        "orvanta add: a title cannot contain a CR, LF, NUL or byte 26"
    if [ "$WAY" = bus ]; then
        dbus-send --session --print-reply --dest=org.orvanta.Orvanta /org/orvanta/Orvanta \
            org.orvanta.Orvanta1.Add string:$'two\rlines' string: >"$RUN/dbus.out" 2>&1
        check "$WAY: a title with a line break is refused on D-Bus, as a usage error" \
            grep -q 'org.orvanta.Orvanta1.Error.Usage' "$RUN/dbus.out"
    fi
    check "$WAY: nothing was added" [ "$(md5sum <"$DATA/ov.data")" = "$before" ]
    ov start $'P\xe9'
    check "$WAY: start by a title's bytes that are not UTF-8" said 0 "" ""
    ov status
    check "$WAY: that project runs" eval '[ "$RC" = 0 ] && [[ "$OUT" == "P"* ]] && [[ "$OUT" != Nothing* ]]'
    ov quit
    check "$WAY: titles: quit" said 0 "" ""
    check "$WAY: titles: the program ends" wait_until 20 ended "$APP_PID"
    if [ "$WAY" = bus ]; then
        kill -TERM "$BUS_PID"
        wait_until 5 ended "$BUS_PID" || kill -KILL "$BUS_PID"
        unset DBUS_SESSION_BUS_ADDRESS
    fi
}

scenario bus
scenario socket
check "the bus and the socket give the same results" cmp -s "$WORK/bus/transcript" "$WORK/socket/transcript"
diff "$WORK/bus/transcript" "$WORK/socket/transcript" >&2
titles_and_sizes bus
titles_and_sizes socket

# --- Cold commands and launches ---
RUN="$WORK/cold"
export XDG_DATA_HOME="$RUN/data" HOME="$RUN/home"
mkdir -p "$RUN/tmp" "$HOME"
ov_cold() { env -u XDG_RUNTIME_DIR TMPDIR="$RUN/tmp" "$APP" "$@"; }
check "cold: status with no runtime folder says nothing runs" same "$(ov_cold status)" "Nothing is running"
check "cold: and makes no runtime folder" [ ! -e "$RUN/tmp/orvanta-$(id -u)" ]
export XDG_RUNTIME_DIR="$RUN/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# With no display the program ends as it starts, and the command says why at once.
since=$(now_ms)
env -u DISPLAY "$APP" start --launch >"$RUN/out" 2>"$RUN/err"
RC=$?
elapsed=$(($(now_ms) - since))
check "--launch with no display: exit code 1 after $elapsed ms, within 5 s" eval '[ "$RC" = 1 ] && [ "$elapsed" -lt 5000 ]'
check "--launch with no display: says that Orvanta ended, how, and its first error line" \
    grep -Eqx "orvanta start: Orvanta ended as it started, (with exit code [0-9]+|killed by signal [0-9]+ \(.*\)): .*display.*" "$RUN/err"

# Messages and exit codes of the command line, with no Orvanta running: one form, "orvanta COMMAND: ...".
# arguments|exit code|standard error (for help: the first line of standard output)
cold_said=(
    "help --help|0|Usage: orvanta [COMMAND] [OPTIONS]"
    "frob|2|orvanta: unknown command 'frob' (orvanta --help lists the commands)"
    "status --bogus|2|orvanta status: unknown option '--bogus' (orvanta status --help lists its options)"
    "status --format|2|orvanta status: --format needs a format (text, json or waybar)"
    "report --from 2026-12-10 --to 2026-12-01|2|orvanta report: --from 2026-12-10 comes after --to 2026-12-01"
    "stop|3|orvanta stop: Orvanta is not running (--launch starts it first)"
    "quit|3|orvanta quit: Orvanta is not running"
    "add Notes -5|3|orvanta add: Orvanta is not running (--launch starts it first)"
    "continue|3|orvanta continue: Orvanta is not running (--launch starts it first)"
    "projects|0|No projects."
)
for row in "${cold_said[@]}"; do
    IFS='|' read -r args code message <<<"$row"
    # shellcheck disable=SC2086 # the words of the command
    "$APP" $args >"$RUN/out" 2>"$RUN/err"
    RC=$?
    said_line=$(head -n 1 "$RUN/err")
    [ "$code" = 0 ] && [ "$args" != projects ] && said_line=$(head -n 1 "$RUN/out")
    check "cold: orvanta $args: exit code $code, '$message'" same "$RC|$said_line" "$code|$message"
done

finish
