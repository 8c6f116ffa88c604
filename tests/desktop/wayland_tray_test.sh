#!/bin/bash
# The tray on Wayland is a StatusNotifierItem: under sway, with a stand-in of the panel's watcher on a
# private session bus, the item is registered and read and driven as a panel does: its menu through
# com.canonical.dbusmenu, its primary action (also with the activation token a panel hands over), its
# pictures and its tip.
# Usage: wayland_tray_test.sh ORVANTA_BINARY ACTIVATION_TOKEN_TOOL
APP=$1
TOKEN_TOOL=$2
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/lib.sh"
. "$HERE/sway_lib.sh"
PY=/usr/bin/python3 # with Debian's python3-dbus and python3-dbusmock
$PY -c 'import dbus, dbusmock' 2>/dev/null || die "$PY lacks python3-dbus or python3-dbusmock"
# One window over the other, as tabs, and an activation with a token focuses (see
# wayland_activation_test.sh).
start_sway "focus_on_window_activation focus" "workspace_layout tabbed" \
    'for_window [app_id="org.orvanta.Orvanta"] floating disable'
start_session_bus
start_sni_watcher

sni() { $PY "$HERE/sni.py" "$ITEM" "$@"; }
prop() { sni props | sed -n "s/^$1=//p"; }
picture() { prop IconPixmap; }
picture_is() { [ "$(picture)" = "$1" ]; }
hidden() { sway_gone "$APP_PID"; }
# The session's state as the running copy tells it.
logging() { XDG_DATA_HOME="$WORK/tray" "$APP" status --format json 2>/dev/null | grep -q '"running": *true'; }
stopped() { ! logging; }

start_app tray
check "the item registers with the watcher" wait_until 20 grep -q RegisterStatusNotifierItem "$WORK/watcher.log"
ITEM=$(sed -n 's/.*RegisterStatusNotifierItem "\{0,1\}\([^" ]*\).*/\1/p' "$WORK/watcher.log" | head -n1)
check "under a name of its own on the bus" [ -n "$ITEM" ]
check "the window starts hidden, the tray being there" hidden
check "its tip is the program's name" [ "$(prop ToolTip)" = Orvanta ]
check "its title too" [ "$(prop Title)" = Orvanta ]
sni menu >"$WORK/menu"
printf '%s\n' S_tart/Stop _Show/Hide S_ettings H_istory - About _Help E_xit >"$WORK/menu.expected"
check "the menu's eight entries, with their mnemonics" diff "$WORK/menu.expected" "$WORK/menu"

idle=$(picture)
sni click S_tart/Stop
check "Start/Stop from the menu starts a session" wait_until 10 logging
check "and the picture changes" wait_until 10 eval '! picture_is "$idle"'
sni click S_tart/Stop
check "Start/Stop again stops it" wait_until 10 stopped
check "and the idle picture comes back" wait_until 10 picture_is "$idle"

sni activate
check "the primary action shows the window" wait_until 10 sway_visible "$APP_PID"
check "with the focus" wait_until 10 sway_focused "$APP_PID"

# Another window covers Orvanta's: the panel's primary action with the token the panel hands over brings
# it to the front with the focus.
mkdir -p "$WORK/other/orvanta" && mkdir -m 700 "$WORK/other-run"
printf 'Other\r\n0 0 0\r\n' >"$WORK/other/orvanta/ov.data"
printf '[Main]\r\nDisplayFormOnLoad=1\r\n' >"$WORK/other/orvanta/ovconf"
env -u DBUS_SESSION_BUS_ADDRESS XDG_DATA_HOME="$WORK/other" XDG_RUNTIME_DIR="$WORK/other-run" "$APP" \
    >"$WORK/other.out" 2>&1 &
OTHER=$!
remember "$OTHER"
covered() { sway_focused "$OTHER" && ! sway_visible "$APP_PID"; }
check "another window covers Orvanta's" wait_until 20 covered
sni token "$("$TOKEN_TOOL" --app-id org.orvanta.Orvanta)"
sni activate
check "the primary action with the panel's token brings it forward" wait_until 10 sway_focused "$APP_PID"
check "into view" sway_visible "$APP_PID"

sni click _Show/Hide
check "Show/Hide hides it" wait_until 10 hidden
sni click E_xit
check "Exit ends the program" wait_until 20 eval '! kill -0 "$APP_PID" 2>/dev/null'
finish
