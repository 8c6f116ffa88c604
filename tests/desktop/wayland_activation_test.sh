#!/bin/bash
# Bringing the window forward with the focus on Wayland, under sway: a second start and the commands
# that bring the window forward pass the caller's activation token (XDG_ACTIVATION_TOKEN, as a launcher
# hands it over) to the running copy, over its socket and over D-Bus, and the copy's window, covered by
# another, comes to the front with the focus. Without a token it stays covered: Qt asks nothing then, and
# sway does nothing (it does not even mark the window urgent).
# Usage: wayland_activation_test.sh ORVANTA_BINARY ACTIVATION_TOKEN_TOOL
APP=$1
TOKEN_TOOL=$2
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/sway_lib.sh"
# One window over the other, as tabs (sway would float the program's window of a fixed size, where both
# would count as seen); an activation with a token focuses (sway's default only marks the window urgent).
start_sway "focus_on_window_activation focus" "workspace_layout tabbed" \
    'for_window [app_id="org.orvanta.Orvanta"] floating disable'
unset DBUS_SESSION_BUS_ADDRESS

# A private session bus, with a stand-in for the tray's watcher: the program that holds the bus name has a
# tray, and puts its window away by hiding it.
dbus-daemon --session --fork --print-pid --print-address >"$WORK/bus" || die "no session bus"
{ read -r BUS && read -r BUS_PID; } <"$WORK/bus"
remember "$BUS_PID"
on_bus() { DBUS_SESSION_BUS_ADDRESS=$BUS "$@"; }
on_bus /usr/bin/python3 -m dbusmock --session org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.kde.StatusNotifierWatcher >"$WORK/watcher.log" 2>&1 &
remember $!
mock() {
    on_bus dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
        org.freedesktop.DBus.Mock."$@" >/dev/null 2>&1
}
wait_until 10 mock AddProperty string: string:IsStatusNotifierHostRegistered variant:boolean:true ||
    die "the tray's watcher did not start"
mock AddProperty string: string:ProtocolVersion variant:int32:0
mock AddMethod string: string:RegisterStatusNotifierItem string:s string: string:
on_bus dbus-monitor --session "type='method_call',interface='org.orvanta.Orvanta1'" >"$WORK/monitor.out" 2>&1 &
remember $!

# open_copy NAME [BUS]: Orvanta on a data folder and runtime folder of its own, its window shown at start;
# with BUS, on that session bus. Its process is COPY_PID.
open_copy() {
    local data="$WORK/$1/orvanta"
    mkdir -p "$data"
    mkdir -m 700 -p "$WORK/$1-run"
    printf '%b' 'Report\r\n36000 100 3\r\n' >"$data/ov.data"
    printf '%b' '[Hotkey]\r\nEnable=0\r\n[Main]\r\nDisplayFormOnLoad=1\r\nselected=0\r\n' >"$data/ovconf"
    env XDG_DATA_HOME="$WORK/$1" XDG_RUNTIME_DIR="$WORK/$1-run" ${2:+DBUS_SESSION_BUS_ADDRESS="$2"} \
        "$APP" >"$WORK/$1.out" 2>"$WORK/$1.err" &
    COPY_PID=$!
    remember "$COPY_PID"
    wait_until 20 sway_focused "$COPY_PID" || fail "$1: the window never came"
}
# orvanta_a ARGS...: the program (a second start, or a command) on the first copy's folders, on no bus.
orvanta_a() { env XDG_DATA_HOME="$WORK/a" XDG_RUNTIME_DIR="$WORK/a-run" "$APP" "$@" >>"$WORK/calls.out" 2>&1; }
token() { "$TOKEN_TOOL" --app-id org.orvanta.Orvanta; }
# The first copy's window is covered: the other one has the focus, and the first is not seen.
covered() { sway_focused "$B" && ! sway_visible "$A"; }
cover() { swaymsg "[pid=$B] focus" >/dev/null && wait_until 5 covered; }
brought_forward() { wait_until 5 sway_focused "$A" && sway_visible "$A"; }

open_copy a "$BUS"
A=$COPY_PID
check "the window of the first copy is seen as a native client" sway_view_is "$A" app_id org.orvanta.Orvanta
open_copy b
B=$COPY_PID
check "a second Orvanta on another folder covers it" covered
check "the first copy holds the bus name" eval \
    'on_bus dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetNameOwner string:org.orvanta.Orvanta >/dev/null 2>&1'
check "the token tool makes a token" eval '[ -n "$(token)" ]'

# Without a token: Qt sends no activation, and the window stays covered.
check "show without a token is carried out" orvanta_a show
sleep 0.5
check "without a token the covered window stays covered" covered
check "without a token sway does not mark it urgent" sway_view_is "$A" urgent false
check "a second start without a token hands over" orvanta_a
sleep 0.5
check "and leaves the window covered" covered
check "a token that cannot be one is ignored: show is carried out" eval \
    'XDG_ACTIVATION_TOKEN="two words" orvanta_a show'
sleep 0.5
check "and the window stays covered" covered

# With a token, each way brings it to the front with the focus.
check "a second start with a token hands over" eval 'XDG_ACTIVATION_TOKEN=$(token) orvanta_a'
check "and brings the covered window forward" brought_forward
check "covered again" cover
check "show with a token, over the socket" eval 'XDG_ACTIVATION_TOKEN=$(token) orvanta_a show'
check "brings the covered window forward" brought_forward
check "covered again" cover
check "show with a token, over D-Bus" eval 'XDG_ACTIVATION_TOKEN=$(token) on_bus orvanta_a show'
check "brings the covered window forward" brought_forward
check "the token went over D-Bus, ahead of the call" eval \
    'grep -A1 "member=ProvideActivationToken" "$WORK/monitor.out" | grep -q "string \"" &&
     grep "member=" "$WORK/monitor.out" | grep -A1 ProvideActivationToken | tail -n1 | grep -q "member=Show"'
check "covered again" cover
check "toggle-window with a token, over D-Bus" eval 'XDG_ACTIVATION_TOKEN=$(token) on_bus orvanta_a toggle-window'
check "brings the covered window forward" brought_forward

# toggle-window on the focused window puts it away: with a tray, hidden.
check "toggle-window on the focused window" eval 'XDG_ACTIVATION_TOKEN=$(token) on_bus orvanta_a toggle-window'
check "hides it" wait_until 5 sway_gone "$A"
check "toggle-window on the hidden window, over the socket" eval 'XDG_ACTIVATION_TOKEN=$(token) orvanta_a toggle-window'
check "shows it with the focus" brought_forward
SHOT="${ORVANTA_TEST_SHOTS:-$WORK}/wayland-activation.png"
mkdir -p "$(dirname "$SHOT")"
check "a picture of the screen" sway_shot "$SHOT"
[ "$FAILS" = 0 ] || { cat "$WORK/calls.out" "$WORK/a.err" >&2; }
finish
