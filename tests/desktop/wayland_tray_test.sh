#!/bin/bash
# The tray on Wayland is a StatusNotifierItem: under sway, with a stand-in of the panel's watcher on a
# private session bus, the item is registered and read and driven as a panel does: its menu through
# com.canonical.dbusmenu, its primary action, its pictures and its tip.
# Usage: wayland_tray_test.sh ORVANTA_BINARY
APP=$1
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/lib.sh"
. "$HERE/sway_lib.sh"
PY=/usr/bin/python3 # with Debian's python3-dbus and python3-dbusmock
$PY -c 'import dbus, dbusmock' 2>/dev/null || die "$PY lacks python3-dbus or python3-dbusmock"
start_sway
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

start_app tray '[Hotkey]\r\nEnable=0\r\n[Main]\r\nDisplayFormOnLoad=0\r\nselected=0\r\n'
check "the item registers with the watcher" wait_until 20 grep -q RegisterStatusNotifierItem "$WORK/watcher.log"
ITEM=$(sed -n 's/.*RegisterStatusNotifierItem "\{0,1\}\([^" ]*\).*/\1/p' "$WORK/watcher.log" | head -n1)
check "under a name of its own on the bus" [ -n "$ITEM" ]
check "the window starts hidden, the tray being there" hidden
check "its tip is the program's name" [ "$(prop ToolTip)" = Orvanta ]
check "its title too" [ "$(prop Title)" = Orvanta ]
sni menu >"$WORK/menu"
printf '%s\n' S_tart/Stop _Show/Hide S_ettings _History - About _Help E_xit >"$WORK/menu.expected"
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
sni click _Show/Hide
check "Show/Hide hides it" wait_until 10 hidden
sni click E_xit
check "Exit ends the program" wait_until 20 eval '! kill -0 "$APP_PID" 2>/dev/null'
finish
