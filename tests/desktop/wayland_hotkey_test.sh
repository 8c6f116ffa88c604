#!/bin/bash
# The global hotkey on Wayland, under sway, through the desktop portal's global shortcuts: the real portal
# frontend (xdg-desktop-portal) with a stand-in for the desktop's backend (portal_backend.py) and a
# stand-in tray watcher (python3-dbusmock), on a private session bus.
#   portal   the shortcut bound at start: its id, its description and the trigger from the settings;
#            Activated shows the hidden window, and on the shown, focused window hides it again.
#   bare     a bus where no portal answers at all: no "Unable to assign hotkey" box at start.
# Usage: wayland_hotkey_test.sh ORVANTA_BINARY
APP=$1
HERE=$(dirname "$0")
. "$HERE/lib.sh"
. "$HERE/sway_lib.sh"
PY=/usr/bin/python3 # with Debian's python3-dbus, python3-gi and python3-dbusmock
PORTAL=/usr/libexec/xdg-desktop-portal
DESKTOP=orvantatest
BACKEND=org.freedesktop.impl.portal.desktop.$DESKTOP
$PY -c 'import dbus, dbus.mainloop.glib, dbusmock, gi.repository.GLib' 2>/dev/null ||
    die "$PY lacks python3-dbus, python3-dbusmock or python3-gi"
[ -x "$PORTAL" ] || die "no $PORTAL (xdg-desktop-portal)"

# What the portal frontend starts by D-Bus activation outlives the bus: the document portal (and its
# FUSE mount in the runtime folder), the permission store, and whatever else comes. Each client of the
# bus that the test did not start itself is ended by its PID, with the processes it started.
HELPERS=()
end_bus_helpers() {
    [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || return 0
    local pid child
    for pid in $(bus_client_pids); do
        still_known "$pid" && continue # the test's own: ended in their turn
        for child in $(pgrep -P "$pid"); do HELPERS+=("$child"); known "$child"; done
        HELPERS+=("$pid")
        known "$pid"
    done
    for pid in "${HELPERS[@]}"; do signal_known TERM "$pid"; done
    for pid in "${HELPERS[@]}"; do
        still_known "$pid" && { timeout 5 tail --pid="$pid" -f /dev/null || signal_known KILL "$pid"; }
    done
    HELPERS=()
    unmount_documents
}
unmount_documents() {
    local mount=${XDG_RUNTIME_DIR:-/nonexistent}/doc
    if mountpoint -q "$mount" 2>/dev/null; then
        fusermount3 -u "$mount" 2>/dev/null || fusermount -u "$mount" 2>/dev/null || umount -l "$mount"
    fi
}
# The PIDs of the processes connected to the bus, the bus itself left out.
bus_client_pids() {
    $PY - <<'PYEOF'
import dbus
bus = dbus.SessionBus()
daemon = bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
pids = set()
for name in daemon.ListNames(dbus_interface="org.freedesktop.DBus"):
    if name.startswith(":") and name != bus.get_unique_name():
        try:
            pids.add(int(daemon.GetConnectionUnixProcessID(name, dbus_interface="org.freedesktop.DBus")))
        except dbus.DBusException:
            pass
print(" ".join(str(p) for p in sorted(pids)))
PYEOF
}
trap 'end_bus_helpers; cleanup' EXIT

# start_bus FILE [ARGS...]: a private bus (dbus-daemon --fork ARGS), its address exported.
start_bus() {
    local file=$1
    shift
    dbus-daemon --fork --print-pid --print-address "$@" >"$file" || die "no session bus"
    { read -r DBUS_SESSION_BUS_ADDRESS && read -r BUS_PID; } <"$file"
    remember "$BUS_PID"
    export DBUS_SESSION_BUS_ADDRESS
}
owned() { dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'; }
# stop_app: the running program ended, and waited for.
stop_app() {
    signal_known TERM "$APP_PID"
    timeout 10 tail --pid="$APP_PID" -f /dev/null || signal_known KILL "$APP_PID"
}

start_sway "focus_on_window_activation focus"

# --- portal ---
mkdir -p "$WORK/portals"
start_bus "$WORK/portal-bus" --session
# A tray, so that the window can be hidden: a StatusNotifierWatcher with a host.
$PY -m dbusmock --session org.kde.StatusNotifierWatcher /StatusNotifierWatcher org.kde.StatusNotifierWatcher \
    >"$WORK/watcher.out" 2>&1 &
remember $!
wait_until 10 owned org.kde.StatusNotifierWatcher || die "the tray watcher stand-in did not start"
mock_call() { dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    "org.freedesktop.DBus.Mock.$1" string:org.kde.StatusNotifierWatcher "${@:2}" >/dev/null; }
mock_call AddProperty string:IsStatusNotifierHostRegistered variant:boolean:true &&
    mock_call AddMethod string:RegisterStatusNotifierItem string:s string: string: ||
    die "the tray watcher stand-in takes no setup"

RECORD="$WORK/portal-calls"
: >"$RECORD"
$PY "$HERE/portal_backend.py" "$BACKEND" "$RECORD" >"$WORK/backend.out" 2>&1 &
remember $!
wait_until 10 owned "$BACKEND" || die "the portal backend stand-in did not start"
printf '[portal]\nDBusName=%s\nInterfaces=org.freedesktop.impl.portal.GlobalShortcuts;\nUseIn=%s\n' \
    "$BACKEND" "$DESKTOP" >"$WORK/portals/$DESKTOP.portal"
XDG_CURRENT_DESKTOP=$DESKTOP XDG_DESKTOP_PORTAL_DIR="$WORK/portals" "$PORTAL" -r >"$WORK/portal.out" 2>&1 &
remember $!
wait_until 20 owned org.freedesktop.portal.Desktop || die "the portal frontend did not start"

# Ctrl+Alt+O in the settings, not the default: the trigger must come from them. Hidden at start.
start_app portal '[Hotkey]\r\nKey=79\r\nShifts=3\r\nEnable=1\r\n[Main]\r\nDisplayFormOnLoad=0\r\nselected=0\r\n'
# bound SHORTCUTS_JSON: the backend was asked to bind exactly these.
bound() {
    $PY - "$RECORD" "$1" <<'PYEOF'
import json, sys
calls = [json.loads(line) for line in open(sys.argv[1])]
binds = [c["shortcuts"] for c in calls if c["call"] == "BindShortcuts"]
sys.exit(0 if binds and binds[-1] == json.loads(sys.argv[2]) else 1)
PYEOF
}
check "portal: the shortcut is bound with its id, description and the settings' trigger" wait_until 20 bound \
    '[{"id": "toggle-window", "description": "Show or hide Orvanta", "preferred_trigger": "CTRL+ALT+o"}]'
check "portal: one session, one binding" eval '[ "$(grep -c "\"call\": \"CreateSession\"" "$RECORD")" = 1 ] &&
    [ "$(grep -c "\"call\": \"BindShortcuts\"" "$RECORD")" = 1 ]'
check "portal: the window starts hidden in the tray" sway_gone "$APP_PID"
fire() {
    dbus-send --session --print-reply --dest="$BACKEND" /org/freedesktop/portal/desktop \
        org.orvanta.test.PortalBackend.Fire string:toggle-window >/dev/null
}
fire
check "portal: Activated shows the hidden window" wait_until 10 sway_visible "$APP_PID"
check "portal: and it has the focus" wait_until 10 sway_focused "$APP_PID"
sleep 0.3 # the focus reaches the program
fire
check "portal: Activated on the shown, focused window hides it" wait_until 10 sway_gone "$APP_PID"
fire
check "portal: and the next shows it again" wait_until 10 sway_visible "$APP_PID"
check "portal: no box on the way" sway_view_count_is "$APP_PID" 1
check "portal: the program never warned of the portal" eval '! grep -qi "portal\|dbus" "$WORK/portal.err"'
stop_app
check "portal: the session is closed when the program ends" wait_until 10 grep -q '"call": "Close"' "$RECORD"
end_bus_helpers
check "portal: the document portal's mount is gone" eval '! mountpoint -q "$XDG_RUNTIME_DIR/doc"'
unset DBUS_SESSION_BUS_ADDRESS

# --- bare: a bus where nothing can be activated and no portal runs ---
cat >"$WORK/bare-bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$WORK</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
start_bus "$WORK/bare-bus" --config-file="$WORK/bare-bus.conf"
start_app bare '[Main]\r\nDisplayFormOnLoad=1\r\nselected=0\r\n'
check "bare: the window maps" wait_until 20 sway_visible "$APP_PID"
sleep 1 # a box would come as soon as the bus has said that no portal is there
check "bare: no box at start, only the window" sway_view_count_is "$APP_PID" 1
stop_app
finish
