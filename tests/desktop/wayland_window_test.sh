#!/bin/bash
# The program as a native Wayland client under sway: its window maps through xdg-shell with the desktop
# entry's name as its app_id, and is drawn. The compositor places it, so the stored place is kept.
# Usage: wayland_window_test.sh ORVANTA_BINARY
APP=$1
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/sway_lib.sh"
start_sway
unset DBUS_SESSION_BUS_ADDRESS

start_app native '[Hotkey]\r\nEnable=0\r\n[Main]\r\nDisplayFormOnLoad=1\r\nLeft=300\r\nTop=200\r\nselected=0\r\n'
check "the window maps" wait_until 20 sway_visible "$APP_PID"
check "as a native client, through xdg-shell" sway_view_is "$APP_PID" shell xdg_shell
check "named by the desktop entry" sway_view_is "$APP_PID" app_id org.orvanta.Orvanta
check "titled Orvanta" sway_view_is "$APP_PID" name Orvanta
SHOT="${ORVANTA_TEST_SHOTS:-$WORK}/wayland-window.png"
mkdir -p "$(dirname "$SHOT")"
check "a picture of the screen" sway_shot "$SHOT"
end_with TERM "$APP_PID"
kept() { grep -q $'Left=300\r' "$DATA/ovconf" && grep -q $'Top=200\r' "$DATA/ovconf"; }
check "the stored place is kept, as Wayland tells a program none" kept
finish
